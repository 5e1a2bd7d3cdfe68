/*
 * Prints labelled snapshots of the process's memory to the error output: one function sets the
 * kernel's resident figures beside the allocator's counters, the other ranks the mappings by
 * resident size.
 */
#pragma once
#include <cctype>
#include <malloc.h>
#include <cstdio>
#include <cstring>
inline void HeapDiag(const char* label) {
  struct mallinfo2 m = mallinfo2();
  long rss = 0, hwm = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      /* A line that doesn't match leaves the value as it was, so both stay 0 if the file can't be
         opened. */
      std::sscanf(line, "VmRSS: %ld kB", &rss);
      std::sscanf(line, "VmHWM: %ld kB", &hwm);
    }
    std::fclose(f);
  }
  /* The kernel's figures are in kB and the allocator's in bytes, hence the two divisors. */
  std::fprintf(stderr, "HEAP %-30s rss %6.1f hwm %6.1f | arena %6.1f inuse %6.1f free %6.1f mmapped %6.1f (MB)\n", label,
               rss / 1024.0, hwm / 1024.0, m.arena / 1048576.0, m.uordblks / 1048576.0, m.fordblks / 1048576.0,
               m.hblkhd / 1048576.0);
}
#include <string>
#include <vector>
#include <algorithm>
inline void SmapsDiag(const char* label) {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return;
  char line[512];
  std::string cur;
  long size = 0;
  std::vector<std::pair<long, std::string>> maps;
  while (std::fgets(line, sizeof line, f)) {
    long v;
    /* Size precedes Rss within a mapping, so it is held until Rss completes the entry; 1536 kB
       shows as 1MB. */
    if (std::sscanf(line, "Size: %ld kB", &v) == 1) size = v;
    else if (std::sscanf(line, "Rss: %ld kB", &v) == 1) maps.push_back({v, cur + " size " + std::to_string(size / 1024) + "MB"});
    else if (std::strchr(line, '-') && std::strlen(line) > 20 && line[0] != ' ' && std::isxdigit(line[0]) ) { cur = line; cur.pop_back(); }
  }
  std::fclose(f);
  /* Sorting through reverse iterators puts the largest first. */
  std::sort(maps.rbegin(), maps.rend());
  long total = 0; for (auto& m : maps) total += m.first;
  std::fprintf(stderr, "SMAPS %s total %ld MB\n", label, total / 1024);
  for (size_t i = 0; i < maps.size() && i < 12; ++i) std::fprintf(stderr, "  %6.1f MB  %s\n", maps[i].first / 1024.0, maps[i].second.c_str());
}
