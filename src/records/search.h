#pragma once
// LOOKUPV and FIND: a key looked up in a record file, by halving or record by
// record.
#include <cstdint>

// Records read by the last LOOKUPV or FIND, the read after a miss included;
// for measurements and tests, nothing in the runtime reads it.
extern uint32_t SearchRecordsRead;
