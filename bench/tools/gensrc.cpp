// gensrc: writes the source of the decode workload.
//
//   gensrc OUTPUT BYTES GROUPS
//
// The program is GROUPS copies of the 8 instructions
//   Push k, Push k+1, Infix Plus, Dup, If Negative X, Push 0, Swap, Store
// (k = copy number mod 65536; the If is never taken), then
//   Label X, Push 0, Retrieve, OutputNum, End
// so it runs straight through once, 8 GROUPS + 5 instructions, and prints
// 2k+1 of the last copy. Comment bytes (printable characters other than the
// three token characters) are spread evenly between the tokens until the file
// is BYTES long. Prints the number of token bytes and the file size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Tokens in source characters: A space, B tab, C line feed.
std::string tokens(const char* abc) {
  std::string s;
  for (; *abc; ++abc) s.push_back(*abc == 'A' ? ' ' : *abc == 'B' ? '\t' : '\n');
  return s;
}

std::string number(std::uint64_t v) {
  std::string s = " ";  // sign: not negative
  bool started = false;
  for (int bit = 63; bit >= 0; --bit) {
    bool one = (v >> bit) & 1;
    if (one) started = true;
    if (started) s.push_back(one ? '\t' : ' ');
  }
  s.push_back('\n');
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gensrc OUTPUT BYTES GROUPS\n");
    return 2;
  }
  const std::uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t groups = std::strtoull(argv[3], nullptr, 10);

  const std::string push = tokens("AA"), plus = tokens("BAAA"), dup = tokens("ACA"),
                    swap = tokens("ACB"), store = tokens("BBA"), retrieve = tokens("BBB"),
                    outputNum = tokens("BCAB"), label = tokens("CAA"), ifNegative = tokens("CBB"),
                    end = tokens("CCC"), labelX = tokens("BAC");  // the label tab, space
  std::string program;
  for (std::uint64_t g = 0; g < groups; ++g) {
    std::uint64_t k = g & 0xFFFF;
    program += push + number(k) + push + number(k + 1) + plus + dup + ifNegative + labelX +
               push + number(0) + swap + store;
  }
  program += label + labelX + push + number(0) + retrieve + outputNum + end;

  const std::uint64_t significant = program.size();
  const std::uint64_t comment = bytes > significant ? bytes - significant : 0;
  static const char filler[] = "decode-workload:comment_bytes(0123456789)ABCDEFGHIJKLMNOPQRSTUVWXYZ;";
  const std::uint64_t fillerLength = sizeof filler - 1;

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 2;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  std::uint64_t written = 0, f = 0;
  for (std::uint64_t j = 0; j < significant; ++j) {
    std::fputc(program[j], out);
    // Comment bytes after token j: an even share of the whole comment.
    std::uint64_t upto = static_cast<std::uint64_t>(
        (static_cast<unsigned __int128>(j + 1) * comment) / significant);
    for (; written < upto; ++written) {
      std::fputc(filler[f], out);
      if (++f == fillerLength) f = 0;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::printf("%llu %llu\n", static_cast<unsigned long long>(significant),
              static_cast<unsigned long long>(significant + comment));
}
