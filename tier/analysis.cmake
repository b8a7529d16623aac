# The tier's analyses and its layout (stages 1 to 11 in tier/README.md):
# what the region compiler finds of a region before it emits anything.
# They know nothing of the assembler: these files include no asmjit header and, of the tier's
# own headers, only those listed here (the CTest check layers/includes
# holds them to it). Read by tier/CMakeLists.txt and by that check.
set(QUORIN_TIER_ANALYSIS_SOURCES
  cell_bounds.cpp constant_addresses.cpp counter_ranges.cpp frames.cpp held_cells.cpp layout.cpp loops.cpp
  readable_cells.cpp region_analysis.cpp region_shape.cpp small_entries.cpp stack_bounds.cpp)
set(QUORIN_TIER_ANALYSIS_HEADERS carry_values.hpp interval.hpp layout.hpp region.hpp region_analysis.hpp)
