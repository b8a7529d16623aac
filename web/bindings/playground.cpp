/*
 * Turns the results of the assembler, the decoder and the disassembler into JSON text, and runs a
 * debugging session on a stack of its own. The three JSON builders append to one string by hand
 * and pass text of varying content through a single escaping routine, so their output is plain
 * ASCII without zero bytes. That lets the C entry points at the end hand it out as an ordinary C
 * string. The debugging path installs its out-of-memory handlers first, then reaches its arguments
 * and status through a file-wide pointer, which allows one session at a time.
 */
#include "playground.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "assembler.hpp"
#include "base/allocation.hpp"
#include "base/framed.hpp"
#include "base/run_stack.hpp"
#include "console/output.hpp"
#include "debug_messages.hpp"
#include "disassembler.hpp"
#include "numbers/gmp_memory.hpp"
#include "places.hpp"
#include "program_text.hpp"
#include "session.hpp"
#include "session_util.hpp"
#include "source_map.hpp"
#include "tool_io.hpp"

namespace quorin::playground {

namespace {

// A JSON string literal of `bytes`, each byte the character of that code.
void appendString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed, and the shift
    // below would give a negative index into kHex.
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  out += '"';
}

void appendDiagnostics(std::string& out, const std::vector<asmtext::Diagnostic>& list) {
  out += '[';
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k) out += ',';
    out += "{\"line\":" + std::to_string(list[k].line) + ",\"column\":" + std::to_string(list[k].column) +
           ",\"length\":" + std::to_string(list[k].length) + ",\"message\":";
    appendString(out, list[k].message);
    out += '}';
  }
  out += ']';
}

// Must not return: operator new calls its handler again and again until memory is found. Output is
// flushed by hand because _exit runs no exit handlers and flushes no stdio buffers.
[[noreturn]] void outOfMemory() {
  flushOutQuietly();
  writeFramedOutOfMemory();
  ::_exit(1);
}

struct DebugCall {
  std::string programPath;
  std::string commandPath;
  int status = 0;
};
// Carries the call to debugOnStack, whose main-like signature has no room for it. Set only while
// debug is running.
DebugCall* current = nullptr;

void debugOnStack(int, char**) {
  DebugCall& call = *current;
  std::string bytes;
  if (!toolio::readInput(debugger::msg::kName, call.programPath, bytes)) {
    call.status = debugger::kStatusUsage;
    return;
  }
  debugger::ProgramText text(std::move(bytes));
  std::string mapError;
  // A map that can't be loaded doesn't end the session: mapError is dropped and the text goes on
  // without places or sources.
  if (auto places = debugger::loadPlaces(debugger::mapPathBeside(call.programPath), text.bytes(), mapError)) {
    text.setPlaces(std::move(*places));
    text.setSourcesBeside(call.programPath);
  }
  const int fd = ::open(call.commandPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    call.status = debugger::kStatusUsage;
    return;
  }
  debugger::SessionOptions options;
  options.mode = debugger::Mode::Commands;
  options.programPath = call.programPath;
  // Going back runs the program again from its start: what it writes then
  // was on the page already.
  options.silenceOutput = debugger::silenceStandardOutput;
  debugger::Session session(options, text, std::make_unique<debugger::DescriptorCommands>(fd, false));
  call.status = session.run();
  ::close(fd);
}

}  // namespace

std::string assembleJson(std::string_view text, std::string_view fileName) {
  const asmtext::Assembly assembly = asmtext::assemble(text);
  std::string out = "{\"ok\":";
  out += assembly.ok() ? "true" : "false";
  out += ",\"program\":";
  // A failed assembly still writes the key, with an empty string, so the object has the same shape
  // either way.
  appendString(out, assembly.ok() ? std::string_view(assembly.program) : std::string_view());
  out += ",\"map\":";
  appendString(out, assembly.ok() ? srcmap::write(asmtext::sourceMap(assembly, fileName)) : std::string());
  out += ",\"errors\":";
  appendDiagnostics(out, assembly.errors);
  out += ",\"warnings\":";
  appendDiagnostics(out, assembly.warnings);
  out += '}';
  return out;
}

std::string placesJson(std::string_view program) {
  const debugger::ProgramText text{std::string(program)};
  std::string out = "{\"count\":" + std::to_string(text.count()) + ",\"lines\":[";
  for (std::uint32_t p = 0; p < text.count(); ++p) {
    if (p) out += ',';
    out += std::to_string(text.place(p).line);
  }
  out += "],\"end\":";
  switch (text.end()) {
    case debugger::TextEnd::End: out += "\"end\""; break;
    case debugger::TextEnd::Unrecognised: out += "\"unrecognised\""; break;
    case debugger::TextEnd::CutOff: out += "\"cut off\""; break;
  }
  out += '}';
  return out;
}

std::string disassembleJson(std::string_view program) {
  distext::Options options;
  options.names = true;
  const distext::Disassembly d = distext::disassemble(program, options);
  std::string out = "{\"listing\":";
  appendString(out, d.listing);
  out += ",\"stopped\":";
  out += d.stop == distext::Stop::End ? "false" : "true";
  out += ",\"reason\":";
  appendString(out, d.stop == distext::Stop::End ? std::string() : d.reason);
  out += '}';
  return out;
}

int debug(const std::string& programPath, const std::string& commandPath) {
  // GMP allocates outside operator new, so each needs its own route to outOfMemory. Both are in
  // place before the address space is bounded, and stay installed after the return.
  routeGmpAllocationFailures(outOfMemory);
  std::set_new_handler(outOfMemory);
  boundAddressSpace();
  DebugCall call{programPath, commandPath};
  // Points at a local, which is sound because the call is over before debug returns; a nested
  // debug would overwrite it.
  current = &call;
  onRunStack(debugOnStack, 0, nullptr);
  current = nullptr;
  return call.status;
}

}  // namespace quorin::playground

// The functions the page calls. A returned text stays valid until the
// next call of the same function.
extern "C" {

// The text may hold zero bytes, since its size is given, but fileName must be a non-null,
// zero-terminated string.
const char* qp_assemble(const char* text, std::size_t size, const char* fileName) {
  static std::string result;
  result = quorin::playground::assembleJson(std::string_view(text, size), fileName);
  return result.c_str();
}

const char* qp_places(const char* program, std::size_t size) {
  static std::string result;
  result = quorin::playground::placesJson(std::string_view(program, size));
  return result.c_str();
}

const char* qp_disassemble(const char* program, std::size_t size) {
  static std::string result;
  result = quorin::playground::disassembleJson(std::string_view(program, size));
  return result.c_str();
}

int qp_debug(const char* programPath, const char* commandPath) {
  return quorin::playground::debug(programPath, commandPath);
}
}
