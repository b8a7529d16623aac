// The report on a failed run: where it failed, what the failure means
// there, the calls and the stack.
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "base/fatal.hpp"
#include "assembler.hpp"
#include "stack_check.hpp"
#include "debug_messages.hpp"
#include "session.hpp"
#include "session_util.hpp"

namespace quorin::debugger {

// Without a label at this position the name becomes "?" and both the quoted form and the
// suggestion are left out; the list of defined labels is still given.
std::string Session::undefinedLabelMeaning(std::uint32_t position) const {
  const std::string* label = text_.label(position);
  const std::string name = label ? text_.labelName(*label) : std::string("?");
  std::string text = std::string(msg::kMeansUndefined) + name;
  // The quoted form is added only when it differs from the name, so a label that labelName already
  // gives in quotes is not printed twice.
  if (label && name != quotedLabel(*label)) text += " (" + quotedLabel(*label) + ")";
  text += msg::kMeansUndefinedEnd;
  const std::vector<std::string> names = text_.definedNames();
  if (!names.empty()) {
    text += std::string(msg::kDefinedLabels);
    // At most ten names are listed: with 12 defined, k runs from 0 to 9 and ", ..." stands for the
    // other two.
    for (std::size_t k = 0; k < names.size() && k < 10; ++k) text += (k ? ", " : "") + names[k];
    if (names.size() > 10) text += ", ...";
    text += ")";
  }
  // A name from the map may be a misspelling of a defined one.
  if (label && text_.places() && text_.places()->nameOf(*label)) {
    // An empty result from closest means that there is nothing to suggest, and no question is
    // added.
    const std::string best = asmtext::closest(name, names);
    if (!best.empty()) text += std::string(msg::kDidYouMean) + best + "?";
  }
  return text;
}

// Gives the sentence for the failure, or an empty string when there is nothing to add, in which
// case reportFailure leaves the line out. Positions past the decoded instructions are dealt with
// first, because the code after them asks for the instruction at `position`.
std::string Session::meaning(const FatalError& e, std::uint32_t position) const {
  const bool pastDecoded = position >= text_.count();
  if (pastDecoded) {
    if (text_.end() == TextEnd::Unrecognised) {
      const FilePlace p = text_.endPlace();
      return std::string(msg::kMeansUnrecognised) + std::to_string(p.offset) + msg::kLineWord +
             std::to_string(p.line) + msg::kColumnWord + std::to_string(p.column) + msg::kMeansUnrecognisedEnd;
    }
    if (text_.end() == TextEnd::CutOff) return std::string(msg::kMeansCutOff);
    // Must come before the next return, which names the last instruction as count() - 1 and so
    // needs at least one.
    if (text_.count() == 0) return std::string(msg::kMeansNoInstructions);
    return std::string(msg::kMeansPastEnd) + placeLine(text_.count() - 1) + msg::kMeansPastEndClose;
  }
  const std::string instruction = std::string(info(text_.op(position)).text);
  switch (e.cause()) {
    case Cause::CantDo:
      if (text_.op(position) == Opcode::Return) return std::string(msg::kMeansReturn);
      // For an instruction that takes 2 values and finds 1, this gives "2" with the plural word,
      // then the 1 that valstack holds.
      return instruction + msg::kMeansNeeds + plural(info(text_.op(position)).values, msg::kValue, msg::kValues) +
             msg::kMeansFound + std::to_string(state_->valstack.size());
    case Cause::UndefinedLabel: return undefinedLabelMeaning(position);
    case Cause::IndexTooLarge:
    case Cause::PastTheEnd: {
      // The length comes as text, so it is compared with "0": an empty memory has no highest index
      // to name.
      const std::string length = state_->memory.lengthText();
      return instruction + msg::kMeansIndexTooLarge +
             (length == "0" ? std::string(msg::kMeansNothingStored)
                            : std::string(msg::kMeansHighest) + length + msg::kMeansHighestEnd);
    }
    case Cause::NegativeIndex: return instruction + std::string(msg::kMeansNegativeIndex);
    case Cause::DivideByZero: return instruction + std::string(msg::kMeansDivideByZero);
    case Cause::BadChr: return std::string(msg::kMeansBadChr);
    case Cause::NegativeStore: return instruction + std::string(msg::kMeansNegativeStore);
    case Cause::EmptyList: return instruction + std::string(msg::kMeansEmptyList);
    case Cause::NoParse: return instruction + std::string(msg::kMeansNoParse);
    case Cause::CutOffLiteral: return instruction + std::string(msg::kMeansCutOffNeeded);
    // These causes have no sentence here; they leave the switch for the end-of-input test after
    // it, which goes by the kind of the error instead.
    case Cause::UnrecognisedInput:
    case Cause::NumberTooLarge:
    case Cause::Other: break;
  }
  if (e.kind() == FatalKind::IOError && e.ioClass() == IOClass::EndOfFile)
    return instruction + std::string(msg::kMeansEndOfInput);
  return {};
}

// Says which instruction made the value, from what history_ recorded of it. An empty address, an
// inputLine of 0 or empty operands mean that the detail was not recorded, and its words are left
// out.
std::string Session::madeByLine(const Origin& o) const {
  std::string text = std::string(msg::kReportMadeBy) + placeLine(o.position);
  if (o.op == Opcode::ReadNum) {
    if (!o.address.empty()) text += msg::kMadeIntoCell + o.address;
    if (o.inputLine != 0)
      text += msg::kMadeReading + std::to_string(o.inputLine) + msg::kMadeOfInput + quoted(o.lineText);
  } else if (o.op == Opcode::Retrieve) {
    if (!o.address.empty()) text += msg::kMadeOfCell + o.address;
  } else if (!o.operands.empty()) {
    text += msg::kMadeOf + o.operands;
  }
  return text + msg::kMadeAtStep + std::to_string(o.step) + msg::kMadeAtStepEnd + "\n";
}

// The stack checker's warning at the failing instruction's line, when the
// map's assembly file can be read and assembles to this very program (an
// edited file would speak of another one).
std::string Session::stackCheckLine(std::uint32_t position) const {
  // The warnings are matched by assembly line, which only the map can give, so without a map or a
  // decoded instruction there is nothing to look up.
  if (position >= text_.count() || !text_.places()) return {};
  const AsmPlace* at = text_.places()->place(position);
  if (at == nullptr) return {};
  const std::optional<std::string> source = text_.sourceFile(position);
  if (!source) return {};
  asmtext::Assembly assembly = asmtext::assemble(*source);
  // A program written with quorin-asm -l holds each line's text as well.
  if (assembly.ok() && assembly.program != text_.bytes()) assembly = asmtext::assemble(*source, {.listing = true});
  // Only an assembly whose bytes equal the running program is accepted, whether it came from the
  // plain attempt or the one with the listing.
  if (!assembly.ok() || assembly.program != text_.bytes()) return {};
  const asmtext::StackCheck check = asmtext::checkStack(assembly);
  // The first warning on the line that is not marked unneeded is the one reported; later ones on
  // the same line are passed over.
  for (const asmtext::Diagnostic& w : check.warnings)
    if (!w.unneeded && w.line == static_cast<int>(at->line))
      return std::string(msg::kReportStackCheck) + w.message + "\n";
  return {};
}

// Builds the whole report in one string and writes it last, so that errno after a false result is
// that of the failed write. It reads state_ as the failure left it, with pcounter at the failing
// instruction, and therefore has to run before the next reset.
bool Session::reportFailure(const FatalError& e, int fd) const {
  const std::uint32_t position = state_->pcounter;
  std::string text = std::string(msg::kReportHeader) + std::string(msg::kPosition) + std::to_string(position);
  text += position < text_.count() ? ": " + text_.form(position) : std::string(msg::kPastTheEnd);
  text += "\n";
  if (position < text_.count() && !text_.asmWhere(position).empty())
    text += std::string(msg::kReportAsm) + text_.asmWhere(position) + "\n";
  FilePlace place;
  // A decoded instruction has a place of its own, and unrecognised text has the place where
  // decoding ended. For any other end no place is printed.
  bool placed = true;
  if (position < text_.count()) {
    place = text_.place(position);
  } else if (text_.end() == TextEnd::Unrecognised) {
    place = text_.endPlace();
  } else {
    placed = false;
  }
  if (placed)
    text += std::string(msg::kReportFile) + std::to_string(place.offset) + msg::kLineWord + std::to_string(place.line) +
            msg::kColumnWord + std::to_string(place.column) + "\n";
  const std::string means = meaning(e, position);
  if (!means.empty()) text += std::string(msg::kReportMeans) + means + "\n";
  text += stackCheckLine(position);
  if (const Origin* o = history_.culprit(*state_, text_, e.cause())) text += madeByLine(*o);
  // The calls and the stack, indented under the report.
  for (const std::string& part : {callsText(), stackText(kReportEntries)}) {
    std::size_t at = 0;
    while (at < part.size()) {
      // Each part has to end in a line feed, since `at` moves on to nl + 1. For "ab\ncd\n" the
      // line feeds are at 2 and 5, so `at` goes 0, 3, 6 and the loop ends at the size.
      const std::size_t nl = part.find('\n', at);
      text += "  " + part.substr(at, nl - at + 1);
      at = nl + 1;
    }
  }
  // At most one hint is given: text that looks like assembly is the likelier trouble, so it comes
  // before the advice to make a map.
  if (const auto line = looksLikeAssembly(text_.bytes()))
    text += std::string(msg::kHintAssembly) + std::to_string(*line) + msg::kHintAssemblyEnd;
  else if (options_.mapHint && !text_.places())
    text += std::string(msg::kHintMap);
  return writeTo(fd, text);
}

}  // namespace quorin::debugger
