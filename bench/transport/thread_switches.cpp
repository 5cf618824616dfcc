/*
 * Lists the process's threads from procfs and adds up the kernel's switch counters for a chosen
 * set of them, so a caller can subtract two totals taken at different times.
 */
#include "thread_switches.h"

#include <dirent.h>

#include <fstream>

namespace sd::bench {

std::set<std::string> task_ids() {
  std::set<std::string> ids;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ids.insert(e->d_name);
    ::closedir(d);
  }
  return ids;
}

long long context_switches(const std::set<std::string>& ids) {
  long long total = 0;
  for (const std::string& id : ids) {
    // A thread that has ended leaves no file to open and adds nothing.
    std::ifstream status("/proc/self/task/" + id + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stoll(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

}  // namespace sd::bench
