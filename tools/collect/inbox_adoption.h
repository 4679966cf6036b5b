#pragma once
// A run killed after a verified transfer was put in the inbox but before its
// transaction committed leaves a whole file that the database does not know.
// At start, such files in the sources' folders are recorded as the transfers
// they are, so that no verified transfer is lost whatever was killed.
#include <string>
#include <vector>

#include "collect/database.h"
#include "collect/inbox.h"
#include "collect/record_layout.h"

namespace collect {

// False, with the reason in error, when the database cannot be asked.
bool adopt_unrecorded_files(const Inbox& inbox, Database& database, const std::vector<RecordLayout>& layouts,
                            std::string& error);

}  // namespace collect
