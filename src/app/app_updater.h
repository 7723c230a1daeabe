// The program's updater as the running program uses it: built from the
// build's update settings, sending "update-status" to the windows, installing
// into the running executable's folder, and restarting by ending the program
// through its normal exit path, at whose end lib::run re-executes the
// installed program. Built once by lib::run on the main thread.
#pragma once

#include <memory>

namespace updater {
class Updater;
}

namespace lib {

class App;

// `app` outlives the updater's use of it (the updater thread ends first).
std::shared_ptr<updater::Updater> make_updater(App& app);

}  // namespace lib
