/*
 * Holds the process's single budget, built on first use, which every MemoryShare charges.
 */
#include "collect/memory_budget.h"

namespace collect {

MemoryBudget& memory_budget() {
  static MemoryBudget the_budget;
  return the_budget;
}

}  // namespace collect
