/*
 * Reads the debugger's commands from a terminal through libedit, or offers no such source when
 * built without it. editedCommands makes an EditedCommands, which sets up its streams, history and
 * editor once, and drops it again when the editor did not come up. Each readLine then runs
 * el_gets, which calls back into prompt, readChar and complete; these find their object through
 * the editor's client data. The prompt and the interrupt flag reach them through members, so
 * readLine sets those before it calls el_gets.
 */
#include "terminal.hpp"

#include <cstdlib>

#ifdef QUORIN_LIBEDIT
#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <string_view>
#include <vector>

#include "debug_messages.hpp"
#include "session_util.hpp"
#endif

namespace quorin::debugger {

std::string historyPath() {
  if (const char* set = std::getenv("QUORIN_DEBUG_HISTORY")) return set;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as none; otherwise the path would name a file in the root directory.
  if (home == nullptr || *home == '\0') return {};
  return std::string(home) + "/.quorin_debug_history";
}

#ifndef QUORIN_LIBEDIT

std::unique_ptr<CommandSource> editedCommands(int, const ProgramText&) { return nullptr; }

#else

namespace {

constexpr int kHistorySize = 1000;

class EditedCommands final : public CommandSource {
 public:
  EditedCommands(int fd, const ProgramText& text) : fd_(fd), text_(text) {
    // Takes the character encoding from the environment; in the default C locale mbrtowc in
    // readChar would not decode multi-byte characters.
    std::setlocale(LC_CTYPE, "");
    // The streams get duplicates of the descriptor, so closing them in the destructor leaves the
    // caller's `fd` open.
    in_ = ::fdopen(::dup(fd), "r");
    out_ = ::fdopen(::dup(fd), "w");
    if (in_ == nullptr || out_ == nullptr) return;
    history_ = ::history_init();
    HistEvent event;
    ::history(history_, &event, H_SETSIZE, kHistorySize);
    ::history(history_, &event, H_SETUNIQUE, 1);
    path_ = historyPath();
    if (!path_.empty()) ::history(history_, &event, H_LOAD, path_.c_str());
    editor_ = ::el_init("quorin-debug", in_, out_, out_);
    ::el_set(editor_, EL_CLIENTDATA, this);
    ::el_set(editor_, EL_EDITOR, "emacs");
    ::el_set(editor_, EL_PROMPT, &EditedCommands::prompt);
    ::el_set(editor_, EL_HIST, ::history, history_);
    ::el_set(editor_, EL_GETCFN, &EditedCommands::readChar);
    // The wide form keeps the names given (the narrow one copies them and
    // never frees the copies).
    ::el_wset(editor_, EL_ADDFN, L"qdb-complete", L"complete a command or a label", &EditedCommands::complete);
    ::el_set(editor_, EL_BIND, "^I", "qdb-complete", nullptr);
    ::el_source(editor_, nullptr);
  }
  ~EditedCommands() override {
    // The editor goes first, since it still uses the history and both streams while it shuts down.
    if (editor_ != nullptr) ::el_end(editor_);
    if (history_ != nullptr) ::history_end(history_);
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
  }
  EditedCommands(const EditedCommands&) = delete;
  EditedCommands& operator=(const EditedCommands&) = delete;

  bool ready() const { return editor_ != nullptr; }
  bool echoes() const override { return false; }

  Read readLine(std::string_view prompt, std::string& line, volatile int& interruptFlag) override {
    prompt_ = std::string(prompt);
    flag_ = &interruptFlag;
    stopped_ = false;
    int count = 0;
    const char* got = ::el_gets(editor_, &count);
    // Looked at before `got`, because an interrupt also makes el_gets fail and would otherwise be
    // taken for a read error or the end of input.
    if (stopped_) {
      // Cleared here, or the next awaitInput would report the same interrupt again.
      interruptFlag = 0;
      return Read::Interrupted;
    }
    if (got == nullptr || count <= 0) return count < 0 ? Read::Failed : Read::End;
    line.assign(got, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Tested before the history is touched, so a line refused for its length is not recorded.
    if (line.size() > kCommandLineMost) return Read::TooLong;
    // Blank lines are still returned as Read::Line but not recorded. The history is saved after
    // each recorded command, not at the end of the session.
    if (line.find_first_not_of(" \t") != std::string::npos) {
      HistEvent event;
      ::history(history_, &event, H_ENTER, line.c_str());
      if (!path_.empty()) ::history(history_, &event, H_SAVE, path_.c_str());
    }
    return Read::Line;
  }

 private:
  static EditedCommands& of(EditLine* editor) {
    void* self = nullptr;
    ::el_get(editor, EL_CLIENTDATA, &self);
    return *static_cast<EditedCommands*>(self);
  }

  static char* prompt(EditLine* editor) { return of(editor).prompt_.data(); }

  // One character from the terminal; the interrupt key ends the line read.
  static int readChar(EditLine* editor, wchar_t* c) {
    EditedCommands& self = of(editor);
    for (;;) {
      if (!awaitInput(self.fd_, *self.flag_)) {
        self.stopped_ = true;
        errno = EINTR;
        return -1;
      }
      char byte;
      const ssize_t n = ::read(self.fd_, &byte, 1);
      if (n == 0) return 0;
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      wchar_t wide;
      // Bytes are decoded one at a time, with `shift_` holding an unfinished character between
      // calls: in UTF-8, 0xC3 gives -2 and loops, then 0xA9 completes U+00E9.
      const std::size_t used = std::mbrtowc(&wide, &byte, 1, &self.shift_);
      if (used == static_cast<std::size_t>(-2)) continue;  // more bytes of one character
      if (used == static_cast<std::size_t>(-1)) {
        // After an invalid sequence the conversion state is unspecified, so it starts afresh and
        // the byte stands for itself: 0xFF becomes 255, not a negative number.
        self.shift_ = std::mbstate_t{};
        wide = static_cast<wchar_t>(static_cast<unsigned char>(byte));
      }
      *c = wide;
      return 1;
    }
  }

  // The word before the cursor completed: a command as the first word, a
  // label's name after it. Several matches: their common start, and at a
  // second Tab the list of them.
  static unsigned char complete(EditLine* editor, int) {
    EditedCommands& self = of(editor);
    const LineInfo* info = ::el_line(editor);
    const std::string before(info->buffer, info->cursor);
    // For "break lo" the word starts at 6 and the first non-blank is at 0, so labels are offered.
    // On an empty or blank line find_first_not_of gives npos, which is >= start, so commands are.
    const std::size_t start = before.find_last_of(" \t") == std::string::npos ? 0 : before.find_last_of(" \t") + 1;
    const std::string word = before.substr(start);
    const bool first = before.find_first_not_of(" \t") >= start;
    std::vector<std::string> names;
    if (first) {
      for (const CommandName& c : kCommands) names.emplace_back(c.name);
    } else {
      names = self.text_.definedNames();
    }
    std::vector<std::string> matches;
    for (const std::string& n : names)
      if (n.compare(0, word.size(), word) == 0) matches.push_back(n);
    if (matches.empty()) return CC_REFRESH_BEEP;
    std::string common = matches[0];
    for (const std::string& m : matches) {
      std::size_t k = 0;
      while (k < common.size() && k < m.size() && common[k] == m[k]) ++k;
      common.resize(k);
    }
    // The added blank also makes a word already typed in full longer than `word`, so it is
    // inserted below instead of listing a single match.
    if (matches.size() == 1) common += ' ';
    if (common.size() > word.size()) {
      ::el_insertstr(editor, common.substr(word.size()).c_str());
      return CC_REFRESH;
    }
    std::string list = "\n";
    for (const std::string& m : matches) list += m + "  ";
    list += "\n";
    // Label names come from the program, so they are escaped before they reach the terminal.
    std::fputs(escaped(list).c_str(), self.out_);
    std::fflush(self.out_);
    return CC_REDISPLAY;
  }

  int fd_;
  // Held by reference: the program text must outlive this object.
  const ProgramText& text_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  EditLine* editor_ = nullptr;
  ::History* history_ = nullptr;
  std::string path_;
  std::string prompt_;
  volatile int* flag_ = nullptr;
  bool stopped_ = false;
  std::mbstate_t shift_{};
};

}  // namespace

std::unique_ptr<CommandSource> editedCommands(int fd, const ProgramText& text) {
  auto commands = std::make_unique<EditedCommands>(fd, text);
  if (!commands->ready()) return nullptr;
  return commands;
}

#endif

}  // namespace quorin::debugger
