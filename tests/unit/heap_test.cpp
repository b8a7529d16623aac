// The heap: zero-filled cells below the logical length, "index too large"
// at and beyond it, shared values, sparse cells at huge addresses, and held
// memories that keep seeing the heap of their step.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "vm/heap.hpp"
#include "tests/unit/numbers.hpp"

namespace quorin {
namespace {

using testing_support::num;

// What needing the value at `address` gives: its decimal text or the
// failure. Takes the reference to `address`.
std::string read(const Heap& heap, Value address) {
  const Value v = heap.retrieve(address);
  release(address);
  std::string out;
  try {
    out = decimalText(force(v));
  } catch (const FatalError& e) {
    out = renderFatal(e);
  }
  release(v);
  return out;
}

// The same through a held memory.
std::string readHeld(HeldMemory* held, Value address) {
  const Value v = held->lookup(address);
  release(address);
  std::string out;
  try {
    out = decimalText(force(v));
  } catch (const FatalError& e) {
    out = renderFatal(e);
  }
  release(v);
  return out;
}

// Drops a held memory as a pending retrieval does.
void releaseHeld(HeldMemory* held) {
  for (const Value v : held->takeValues()) release(v);
  delete held;
}

void put(Heap& heap, Value address, Value value) {
  heap.store(address, value);
  release(value);
  release(address);
}

const std::string kTooLarge = renderFatal(FatalError::errorCall(msg::kIndexTooLarge));
const std::string kNegative = renderFatal(FatalError::errorCall(msg::kNegativeIndex));

TEST(Heap, CellsBelowTheLengthReadZeroAndBeyondItFail) {
  Heap heap;
  EXPECT_EQ(read(heap, Value::small(0)), kTooLarge);
  put(heap, Value::small(3), Value::small(5));
  EXPECT_EQ(heap.lengthText(), "4");
  EXPECT_EQ(read(heap, Value::small(1)), "0");
  EXPECT_EQ(read(heap, Value::small(3)), "5");
  EXPECT_EQ(read(heap, Value::small(4)), kTooLarge);
  EXPECT_EQ(read(heap, Value::small(-1)), kNegative);
  EXPECT_EQ(read(heap, num("-100000000000000000000000")), kNegative);
  EXPECT_EQ(read(heap, num("100000000000000000000000")), kTooLarge);
}

TEST(Heap, StoringAgainReplacesTheCell) {
  Heap heap;
  put(heap, Value::small(0), Value::small(7));
  put(heap, Value::small(0), Value::small(9));
  EXPECT_EQ(heap.lengthText(), "1");
  EXPECT_EQ(read(heap, Value::small(0)), "9");
  put(heap, Value::small(4), num("123456789012345678901234567890"));
  put(heap, Value::small(2), Value::small(1));
  EXPECT_EQ(heap.lengthText(), "5");
  EXPECT_EQ(read(heap, Value::small(4)), "123456789012345678901234567890");
}

TEST(Heap, ANegativeStoreIsRefused) {
  Heap heap;
  const Value v = num("-5");
  try {
    heap.store(v, Value::small(1));
    ADD_FAILURE() << "stored at -5";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message(), msg::kNegativeStore);
  }
  release(v);
  EXPECT_EQ(heap.lengthText(), "0");
}

TEST(Heap, HugeAddressesAreSparseAndSetTheLength) {
  Heap heap;
  put(heap, Value::small(Value::kSmallMax), Value::small(1));  // 2^62 - 1
  EXPECT_EQ(heap.lengthText(), "4611686018427387904");
  EXPECT_EQ(read(heap, Value::small(Value::kSmallMax - 1)), "0");
  put(heap, num("1000000000000000000000000000000"), Value::small(2));
  EXPECT_EQ(heap.lengthText(), "1000000000000000000000000000001");
  EXPECT_EQ(read(heap, num("1000000000000000000000000000000")), "2");
  EXPECT_EQ(read(heap, num("999999999999999999999999999999")), "0");
  EXPECT_EQ(read(heap, num("1000000000000000000000000000001")), kTooLarge);
  EXPECT_EQ(read(heap, Value::small(0)), "0");
  EXPECT_EQ(read(heap, num("18446744073709551615")), "0");  // 2^64 - 1, a word address
}

TEST(Heap, CellsStoredSparselyMoveIntoTheFlatArrayAsItGrows) {
  Heap heap;
  const std::int64_t far = 3 * static_cast<std::int64_t>(Heap::kDenseReach);
  put(heap, Value::small(far), Value::small(42));
  for (std::int64_t a = 0; a < far; a += 1000) put(heap, Value::small(a), Value::small(a));
  EXPECT_EQ(read(heap, Value::small(far)), "42");
  EXPECT_EQ(read(heap, Value::small(far - 1)), "0");
  EXPECT_EQ(read(heap, Value::small(5000)), "5000");
  EXPECT_EQ(heap.lengthText(), std::to_string(far + 1));
}

TEST(Heap, StoresLeapingAheadStayCheap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator fills the flat array eagerly";
#else
  // Each store lands just inside the flat array's reach, which would double
  // it every time: past its largest size the cells go sparse.
  Heap heap;
  std::vector<std::uint64_t> addresses;
  for (std::uint64_t a = 0; a < (std::uint64_t{1} << 40); a = 2 * a + Heap::kDenseReach - 1) {
    addresses.push_back(a);
    put(heap, Value::small(static_cast<std::int64_t>(a)), Value::small(7));
  }
  for (const std::uint64_t a : addresses) {
    EXPECT_EQ(read(heap, Value::small(static_cast<std::int64_t>(a))), "7");
    if (a > 0) {
      EXPECT_EQ(read(heap, Value::small(static_cast<std::int64_t>(a - 1))), "0");
    }
  }
  // Little memory touched, and an address space bounded by the flat
  // array's largest size rather than by the highest address.
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "KiB resident at the peak";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) {
      EXPECT_LT(std::stoull(line.substr(7)), 3ull << 20) << line;  // KiB
    }
  }
#endif
}

TEST(HeldMemory, SeesTheHeapOfItsStep) {
  Heap heap;
  put(heap, Value::small(0), Value::small(10));
  put(heap, Value::small(1), num("100000000000000000000000"));
  HeldMemory* first = heap.hold();
  HeldMemory* again = heap.hold();
  EXPECT_EQ(heap.heldSteps(), 1u) << "two holds with no store between them share their step";
  put(heap, Value::small(0), Value::small(20));
  put(heap, Value::small(0), Value::small(21));
  put(heap, Value::small(5), Value::small(50));
  EXPECT_EQ(heap.savedValues(), 2u) << "one value saved per cell and step";
  HeldMemory* second = heap.hold();
  EXPECT_EQ(heap.heldSteps(), 2u);
  put(heap, Value::small(1), Value::small(11));
  put(heap, num("1000000000000000000000000000000"), Value::small(7));

  EXPECT_EQ(readHeld(first, Value::small(0)), "10");
  EXPECT_EQ(readHeld(first, Value::small(1)), "100000000000000000000000");
  EXPECT_EQ(readHeld(first, Value::small(2)), kTooLarge);
  EXPECT_EQ(readHeld(first, Value::small(5)), kTooLarge);
  EXPECT_EQ(readHeld(first, Value::small(-1)), kNegative);
  EXPECT_EQ(readHeld(second, Value::small(0)), "21");
  EXPECT_EQ(readHeld(second, Value::small(1)), "100000000000000000000000");
  EXPECT_EQ(readHeld(second, Value::small(4)), "0");
  EXPECT_EQ(readHeld(second, Value::small(5)), "50");
  EXPECT_EQ(readHeld(second, num("1000000000000000000000000000000")), kTooLarge);
  EXPECT_EQ(read(heap, Value::small(1)), "11");
  EXPECT_EQ(read(heap, num("1000000000000000000000000000000")), "7");
  releaseHeld(first);
  EXPECT_EQ(readHeld(again, Value::small(0)), "10") << "one reference is still held";
  releaseHeld(again);
  EXPECT_EQ(readHeld(second, Value::small(0)), "21");
  releaseHeld(second);
  // With no hold left, nothing saved is kept, and stores go straight to
  // the cells again.
  EXPECT_EQ(heap.heldSteps(), 0u);
  EXPECT_EQ(heap.savedValues(), 0u);
  put(heap, Value::small(0), Value::small(30));
  EXPECT_EQ(read(heap, Value::small(0)), "30");
  EXPECT_EQ(heap.savedValues(), 0u);
}

// Stores, holds and reads at random, against a model that copies the whole
// heap at every hold: flat, sparse and huge addresses, small and boxed
// values, holds dropped in any order, and enough stores while holds are
// alive that the saved values are swept many times.
TEST(HeldMemory, AgreesWithCopiesOfTheHeap) {
  const std::int64_t far = 5 * static_cast<std::int64_t>(Heap::kDenseReach);
  std::vector<std::string> addresses;  // ascending
  for (int a = 0; a < 300; ++a) addresses.push_back(std::to_string(a));
  for (int a = 0; a < 20; ++a) addresses.push_back(std::to_string(far + 7 * a));
  for (int a = 0; a < 20; ++a) addresses.push_back("10000000000000000000000000000" + std::to_string(10 + a));
  using Model = std::vector<std::optional<std::string>>;  // per address: the value stored, if any
  struct Copy {
    HeldMemory* held;
    Model cells;
    int highest;  // the highest address index stored, or -1
  };
  auto expected = [&](const Model& cells, int highest, std::size_t i) -> std::string {
    if (static_cast<int>(i) > highest) return kTooLarge;
    return cells[i].value_or("0");
  };

  Heap heap;
  Model cells(addresses.size());
  int highest = -1;
  std::vector<Copy> copies;
  std::mt19937 random(12);
  auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  bool storedSinceHold = true;
  for (int step = 0; step < 60000; ++step) {
    const std::size_t what = pick(100);
    if (what < 70) {
      const std::size_t i = pick(addresses.size() - 40 + (pick(4) == 0 ? 40 : 0));
      std::string value = std::to_string(step + 1);
      if (pick(5) == 0) value.append(24, '0');  // a boxed value
      put(heap, num(addresses[i].c_str()), num(value.c_str()));
      cells[i] = value;
      highest = std::max(highest, static_cast<int>(i));
      storedSinceHold = true;
    } else if (what < 75 && copies.size() < 60) {
      const std::uint64_t steps = heap.heldSteps();
      HeldMemory* held = heap.hold();
      EXPECT_EQ(heap.heldSteps(), steps + (storedSinceHold ? 1 : 0)) << "step " << step;
      copies.push_back(Copy{held, cells, highest});
      storedSinceHold = false;
    } else if (what < 79 && !copies.empty()) {
      const std::size_t k = pick(copies.size());
      releaseHeld(copies[k].held);
      copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (!copies.empty()) {
      const Copy& c = copies[pick(copies.size())];
      const std::size_t i = pick(addresses.size());
      ASSERT_EQ(readHeld(c.held, num(addresses[i].c_str())), expected(c.cells, c.highest, i))
          << "step " << step << ", address " << addresses[i];
    }
  }
  for (const Copy& c : copies) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      ASSERT_EQ(readHeld(c.held, num(addresses[i].c_str())), expected(c.cells, c.highest, i)) << addresses[i];
    }
    EXPECT_EQ(readHeld(c.held, Value::small(-3)), kNegative);
  }
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(read(heap, num(addresses[i].c_str())), expected(cells, highest, i)) << addresses[i];
  }
  for (const Copy& c : copies) releaseHeld(c.held);
  EXPECT_EQ(heap.savedValues(), 0u);
}

// Saved values are kept only while a hold can read them: a hold that stays
// while many others come and go keeps one value per cell it saw replaced.
TEST(HeldMemory, KeepsOnlyWhatLiveHoldsCanRead) {
  Heap heap;
  for (int a = 0; a < 100; ++a) put(heap, Value::small(a), Value::small(a));
  HeldMemory* kept = heap.hold();
  for (int round = 0; round < 2000; ++round) {
    HeldMemory* passing = heap.hold();
    for (int a = 0; a < 100; a += 7) put(heap, Value::small(a), Value::small(1000 * round + a));
    releaseHeld(passing);
  }
  EXPECT_LT(heap.savedValues(), 2u * 4096 + 15u) << "swept as holds go";
  for (int a = 0; a < 100; ++a) EXPECT_EQ(readHeld(kept, Value::small(a)), std::to_string(a));
  releaseHeld(kept);
  EXPECT_EQ(heap.savedValues(), 0u);
}

}  // namespace
}  // namespace quorin
