// The heap: zero-filled cells below the logical length, "index too large"
// at and beyond it, shared values, and sparse cells at huge addresses.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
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

}  // namespace
}  // namespace quorin
