// The data directory's safety: it is created private, and used only when it
// is the user's own folder that no one else can write to, since whoever can
// write there can replace the database or plant files the program opens.
// The database files in it are private to the user. Called by hourlark at
// start and by every opening of the store (hourlark and kelo), on the
// calling thread; the functions touch only the file system.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace settings {

// Creates the data directory with mode 0700 (missing parents too) and checks
// it with check_data_dir.
util::Result<void, std::string> prepare_data_dir(const std::filesystem::path& dir);

// The data directory must be a folder owned by the effective user with no
// write permission for group or others; a symbolic link counts only when the
// folder it leads to meets the same rule. Fails with a text that names the
// folder and what is wrong with it.
util::Result<void, std::string> check_data_dir(const std::filesystem::path& dir);

// Creates the empty activity.db with mode 0600 when it is missing (SQLite
// gives its -wal and -shm files the database's mode), and takes every
// permission beyond the owner's away from activity.db, -wal and -shm that
// exist already.
util::Result<void, std::string> secure_database_files(const std::filesystem::path& dir);

}  // namespace settings
