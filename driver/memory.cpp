#include "driver/memory.hpp"

#include <new>

#include "base/allocation.hpp"
#include "driver/report.hpp"
#include "numbers/gmp_memory.hpp"

namespace quorin {
void installMemoryReports() {
  // GMP holds no state that the end of the process needs: it reports at once.
  routeGmpAllocationFailures(reportOutOfMemory);
  std::set_new_handler(reportOutOfMemory);
  boundAddressSpace();
}

}  // namespace quorin
