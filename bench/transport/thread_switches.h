// Counting how often a program's threads are switched in, read from
// /proc/self/task: what an idle transport's threads cost in wake-ups.
#pragma once

#include <set>
#include <string>

namespace sd::bench {

// The ids of the process's threads now.
std::set<std::string> task_ids();
// Voluntary and involuntary context switches of the threads `ids`, summed.
long long context_switches(const std::set<std::string>& ids);

}  // namespace sd::bench
