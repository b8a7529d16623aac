// The playground's calls into the assembler and the debugger, as the page
// makes them: the JSON it reads, and a session driven by a command file
// with the program's input on standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "playground.hpp"

namespace quorin::testing {
namespace {

struct AssembleCase {
  const char* text;
  const char* expected;  // the whole JSON answer
};

// Push is S S, a number its sign, binary digits and a line feed, End L L L.
TEST(PlaygroundAssemble, AnswersTheProgramBytesAndDiagnostics) {
  const AssembleCase cases[] = {
      {"Push 1\nEnd\n",
       R"({"ok":true,"program":"   \u0009\u000a\u000a\u000a\u000a",)"
       R"("map":"quorin-map 1\u000aprogram 8 )"},
      {"bytes \"\\x01\\\"\\\\\\xff\"\nEnd\n", R"({"ok":true,"program":"\u0001\"\\\u00ff\u000a\u000a\u000a",)"},
      {"Push 1\nOutputnum\n", R"({"ok":false,"program":"","map":"","errors":[{"line":2,"column":1,"length":9,"message":)"
                              R"("unknown instruction `Outputnum`; did you mean `OutputNum`?"}],"warnings":[]})"},
      {"Jump nowhere\n", R"({"ok":true,"program":"\u000a \u000a \u000a","map":)"},
  };
  for (const AssembleCase& c : cases) {
    const std::string json = playground::assembleJson(c.text, "prog.qasm");
    EXPECT_EQ(json.substr(0, std::string(c.expected).size()), c.expected) << c.text;
  }
  const std::string warned = playground::assembleJson("Jump nowhere\n", "prog.qasm");
  EXPECT_NE(warned.find(R"("errors":[],"warnings":[{"line":1,"column":6,"length":7,"message":"no Label defines `nowhere`)"),
            std::string::npos)
      << warned;
  EXPECT_NE(warned.find(R"(file 0 prog.qasm\u000apos 0 0 1 1\u000a)"), std::string::npos) << warned;
}

TEST(PlaygroundPlaces, GivesEachPositionItsLineInTheProgramFile) {
  const struct {
    std::string program;
    const char* expected;
  } cases[] = {
      {"   \t\n\n\n\n", R"({"count":2,"lines":[1,2],"end":"end"})"},
      {"Q   \t\t\nz \n \n\n\n", R"({"count":3,"lines":[1,2,3],"end":"end"})"},
      {"   \t\n\t\t\t\t", R"({"count":2,"lines":[1,2],"end":"unrecognised"})"},
      {"   \t", R"({"count":1,"lines":[1],"end":"cut off"})"},
      {"", R"({"count":0,"lines":[],"end":"end"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(playground::placesJson(c.program), c.expected);
}

// The program bytes of an answer: its "program" string, each \u00XX a byte.
std::string programOf(const std::string& json, const char* field = "program") {
  const std::string key = std::string("\"") + field + "\":\"";
  const std::size_t from = json.find(key) + key.size();
  std::string bytes;
  for (std::size_t k = from; json[k] != '"'; ++k) {
    if (json[k] == '\\' && json[k + 1] == 'u') {
      bytes += static_cast<char>(std::stoi(json.substr(k + 2, 4), nullptr, 16));
      k += 5;
    } else if (json[k] == '\\') {
      bytes += json[++k];
    } else {
      bytes += json[k];
    }
  }
  return bytes;
}

// A program listed and assembled again lists the same; with only named
// labels it is the same program (a quoted label gets a short name).
TEST(PlaygroundDisassemble, ListsAProgramThatAssemblesBackToItself) {
  const struct {
    const char* assembly;
    bool sameBytes;
  } cases[] = {
      {"Push 3\nLabel loop\nDup\nOutputNum\nPush 1\nInfix Minus\nDup\nIf Zero done\nJump loop\nLabel done\nEnd\n", true},
      {"Push -70000000000000000000\nCall \" \\t\"\nLabel \" \\t\"\nReturn\n", false},
  };
  for (const auto& c : cases) {
    const std::string program = programOf(playground::assembleJson(c.assembly, "p.qasm"));
    const std::string answer = playground::disassembleJson(program);
    EXPECT_NE(answer.find("\"stopped\":false"), std::string::npos) << answer;
    const std::string listing = programOf(answer, "listing");
    const std::string again = programOf(playground::assembleJson(listing, "p.qasm"));
    // The same instructions (the last line, a comment, says where the text ends).
    auto instructions = [](const std::string& l) { return l.substr(0, l.rfind("\n#") + 1); };
    EXPECT_EQ(instructions(programOf(playground::disassembleJson(again), "listing")), instructions(listing));
    if (c.sameBytes) {
      EXPECT_EQ(again, program) << listing;
    }
  }
  const std::string broken = playground::disassembleJson("   \t\n \t");
  EXPECT_NE(broken.find("\"stopped\":true,\"reason\":\"position 1: Unrecognised input at byte offset 6"),
            std::string::npos)
      << broken;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a session of `assembly` with `commands`, the program reading
// `input`; what the session said on standard error.
std::string session(const std::string& assembly, const std::string& commands, const std::string& input,
                    int& status) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorin-playground-test-XXXXXX";
  if (!::mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
  const std::string json = playground::assembleJson(assembly, dir + "/prog.qasm");
  if (json.rfind(R"({"ok":true)", 0) != 0) throw std::runtime_error("does not assemble: " + json);
  // The answer's bytes are plain here: the program is spaces, tabs and
  // line feeds, the map text with escaped line feeds.
  auto field = [&](const std::string& name) {
    const std::size_t from = json.find("\"" + name + "\":\"") + name.size() + 4;
    std::string raw = json.substr(from, json.find('"', from) - from), bytes;
    for (std::size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '\\' && raw[k + 1] == 'u') {
        bytes += static_cast<char>(std::stoi(raw.substr(k + 2, 4), nullptr, 16));
        k += 5;
      } else {
        bytes += raw[k];
      }
    }
    return bytes;
  };
  const std::string files[] = {dir + "/prog.qasm", dir + "/prog.qr", dir + "/prog.qr.map", dir + "/commands",
                               dir + "/input", dir + "/said"};
  std::ofstream(files[0], std::ios::binary) << assembly;
  std::ofstream(files[1], std::ios::binary) << field("program");
  std::ofstream(files[2], std::ios::binary) << field("map");
  std::ofstream(files[3], std::ios::binary) << commands;
  std::ofstream(files[4], std::ios::binary) << input;
  const int savedIn = ::dup(0), savedErr = ::dup(2);
  const int in = ::open(files[4].c_str(), O_RDONLY), err = ::open(files[5].c_str(), O_WRONLY | O_CREAT, 0600);
  ::dup2(in, 0);
  ::dup2(err, 2);
  status = playground::debug(files[1], files[3]);
  ::dup2(savedIn, 0);
  ::dup2(savedErr, 2);
  for (const int fd : {in, err, savedIn, savedErr}) ::close(fd);
  const std::string said = readFile(files[5]);
  for (const std::string& f : files) ::unlink(f.c_str());
  ::rmdir(dir.c_str());
  return said;
}

// A breakpoint on an assembly line, steps and the views of the stack, the
// heap and the calls, with the program's input and a value left failed.
TEST(PlaygroundDebug, StepsAndShowsTheMachineWithoutForcingValues) {
  const std::string assembly =
      "Push 5\n"          // 1
      "Push 0\n"          // 2
      "ReadNum\n"         // 3
      "Call sub\n"        // 4
      "End\n"             // 5
      "Label sub\n"       // 6
      "Push 7\n"          // 7
      "Push 0\n"          // 8
      "Infix Divide\n"    // 9
      "Push 0\n"          // 10
      "Retrieve\n"        // 11
      "Return\n";         // 12
  int status = -1;
  const std::string said = session(assembly,
                                   "break prog.qasm:10\nrun\nstack\nheap\ncalls\nstep 2\nstack\ncontinue\nquit\n",
                                   "41\n", status);
  const char* expected[] = {
      "Breakpoint 1 at position 9: Push 0  at ",
      "Breakpoint 1, position 9: Push 0  at ",
      "value stack: 2 entries, bottom to top:\n  0: 5\n  1: failed (raises \"divide by zero\" when needed)  <- top\n",
      "heap: cells 0 to below 1 readable\n  0: 41\n",
      "  #0 position 9 in sub, called at position 3",
      "position 11: Return  at ",
      "value stack: 3 entries, bottom to top:\n",
      "  2: 41  <- top\n",
      "The program performed End at position 4 (status 0).\n",
  };
  std::size_t at = 0;
  for (const char* e : expected) {
    const std::size_t found = said.find(e, at);
    ASSERT_NE(found, std::string::npos) << "missing, in order: " << e << "\nsaid:\n" << said;
    at = found;
  }
  EXPECT_EQ(status, 0);
}

// A product too large to compute at once stays pending under the views.
TEST(PlaygroundDebug, ShowsAPendingValueAsPending) {
  std::string assembly = "Push 3\n";
  for (int k = 0; k < 22; ++k) assembly += "Dup\nInfix Times\n";
  assembly += "Discard\nEnd\n";
  int status = -1;
  const std::string said = session(assembly, "break prog.qasm:46\nrun\nstack\ncontinue\n", "", status);
  EXPECT_NE(said.find("value stack: 1 entry, bottom to top:\n  0: pending ("), std::string::npos) << said;
  EXPECT_NE(said.find("The program performed End at position 46 (status 0)."), std::string::npos) << said;
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace quorin::testing
