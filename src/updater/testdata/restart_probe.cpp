// Tests only: a stand-in for the desktop program, built twice with two
// versions, that checks for an update, installs it into its own folder and
// restarts into it at the end of its exit path, as the program does.
//
// restart_probe MANIFEST_URL RELEASES_URL CA_FILE PUBLIC_KEY_FILE
#include <fstream>
#include <iostream>
#include <iterator>

#include "updater/restart.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::ifstream key_file(argv[4]);
  updater::UpdaterConfig config;
  config.version = HOURLARK_PROBE_VERSION;
  config.manifest_url = argv[1];
  config.releases_url = argv[2];
  config.public_key.assign(std::istreambuf_iterator<char>(key_file), std::istreambuf_iterator<char>());
  updater::UpdaterSeams seams;
  seams.http =
      updater::make_curl_client({.user_agent = "Hourlark/" HOURLARK_PROBE_VERSION, .ca_file = argv[3]});
  seams.restart = [](const std::filesystem::path& exe) { updater::request_restart(exe); };
  std::cout << "running " << config.version << std::endl;
  {
    updater::Updater u(config, seams);
    u.run_check(true);
    auto status = u.snapshot();
    if (!status || status->error) return 1;
    if (!status->available) {
      std::cout << "up to date" << std::endl;
    } else if (auto r = u.install_update(); !r) {
      std::cout << r.error() << std::endl;
      return 1;
    }
  }
  updater::restart_if_requested();
  return 0;
}
