// The tokeniser keeps exactly the space, tab and line-feed bytes, in order,
// from memory and from a file descriptor, whatever surrounds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "front/tokeniser.hpp"

namespace quorin {
namespace {

std::string letters(Tokeniser& t) {
  std::string out;
  while (auto token = t.next()) out += "ABC"[static_cast<int>(*token)];
  return out;
}

TEST(Tokeniser, KeepsOnlySpaceTabAndLineFeed) {
  struct Case {
    std::string text;
    std::string tokens;
  };
  const Case cases[] = {
      {"", ""},
      {"no significant bytes at all", "AAAA"},
      {"abc", ""},
      {"x y", "A"},
      {"\r\n\r\n", "CC"},
      {std::string("\v\f\r\0\x85\xA0", 6), ""},
      {"\xE2\x80\x83 \xC2\xA0\t", "AB"},  // only the plain space and the tab
      {"# comment with a\ttab\n", "AAABC"},
      {" \t\n", "ABC"},
  };
  for (const Case& c : cases) {
    Tokeniser t(c.text);
    EXPECT_EQ(letters(t), c.tokens) << "text: " << testing::PrintToString(c.text);
  }
}

TEST(Tokeniser, ReadsADescriptorAcrossBlocksAndSkipsLongComments) {
  // Far more comment than one read request holds, with tokens at the edges.
  std::string text = "\t";
  text.append(5 * 64 * 1024 + 17, 'x');
  text += " ";
  text.append(64 * 1024 - 1, 'y');
  text += "\n";
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  std::fflush(f);
  const int fd = ::dup(fileno(f));
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  std::fclose(f);
  Tokeniser t(fd);
  EXPECT_EQ(letters(t), "BAC");
  EXPECT_FALSE(t.next().has_value());  // stays at the end
}

}  // namespace
}  // namespace quorin
