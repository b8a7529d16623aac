#pragma once
// Standard output: one 1024-byte buffer for the life of the process.
#include <cstdint>
#include <string_view>


namespace quorin {

// Appends the byte of character code `code` (0..1114111; its low 8 bits).
void writeCharOut(std::uint32_t code);
// Appends the decimal text of a number (a "-" and digits only, so it never
// flushes at a line feed); a text that fills the buffer flushes it as part
// of this operation.
void writeNumOut(std::string_view decimal);
// Appends text, as the usage banner does (flushed by line or by block).
void writeTextOut(std::string_view text);
// OutputChar of a checked code (0..1114111) for a caller that cannot take
// an exception (compiled code): with nothing buffered, the byte is written
// as writeCharOut and flushOut would write it, and true returned. False
// when it did nothing: bytes are buffered, or the write was refused. A
// refusal is held, the buffer left empty: the caller then performs the same
// OutputChar through writeCharOut and flushOut, whose flush raises the held
// refusal without writing, as the failure of that OutputChar.
bool putCharNow(std::uint32_t code) noexcept;
// Writes out every buffered byte; raises a refused write.
void flushOut();
// The same, ignoring a refusal: for the handler, before it reports a failure.
void flushOutQuietly();
// Whether the last byte written to standard output (not one still held in
// its buffer) left a line unfinished. Answered once: the caller, quorin-debug
// sharing the screen with the program's output, then ends that line itself.
bool takeUnfinishedOutputLine();

}  // namespace quorin
