/*
 * Counts requests and refused adds in maps under one mutex and writes them out as Prometheus text,
 * with figures about the process read at that moment. The counting calls only add to the maps;
 * Render walks them, asks the registered source for the closed connections and ends with
 * ProcessMetrics, which touches none of the shared counters. The maps are ordered, so series keep
 * a steady order between renderings.
 */
#include "Metrics.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "MetricsText.h"
#include "Version.h"

namespace lbserver {

namespace {

// Open descriptors of this process, or -1.
long OpenDescriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return -1;
    long count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        // The folder's own . and .. entries are no descriptors.
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
    return count - 1;  // Less the one reading the folder.
}

// Seconds since the epoch at which the machine started, from /proc/stat, or -1.
long long BootTime() {
    std::ifstream stat("/proc/stat");
    // Takes the first word of a line as its key and drops the rest, so the numbers after another
    // key are not read as keys.
    for (std::string key; stat >> key;) {
        long long value = 0;
        if (key == "btime" && stat >> value) return value;
        stat.ignore(1 << 20, '\n');
    }
    return -1;
}

}  // namespace

void Metrics::CountRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    Latency& latency = latencyByRoute_[route];
    // Buckets are cumulative, as the format wants: 0.003 s adds one to 0.005 and to each bound
    // above it, while 4 s adds to none and shows in the count and sum alone.
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) ++latency.buckets[i];
    }
    ++latency.count;
    latency.sum += seconds;
}

void Metrics::CountRefusedAdd(const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refusedAdds_[reason];
}

void Metrics::SetClosedConnections(ClosedConnections source) {
    std::lock_guard lock(mutex_);
    closedConnections_ = std::move(source);
}

std::string Metrics::Render(std::int64_t rows) const {
    // Held to the end, also while the closed-connections source runs, so that source must not call
    // back into this object: the mutex is not recursive.
    std::lock_guard lock(mutex_);
    std::string out;
    AppendHeader(out, "rollguard_build_info", "gauge", "The build that answers: its version.");
    AppendLine(out, "rollguard_build_info{version=\"%s\"} 1\n", ROLLGUARD_VERSION);
    AppendHeader(out, "rollguard_requests_total", "counter", "Requests answered, by route and status.");
    for (const auto& [key, count] : requests_) {
        AppendLine(out, "rollguard_requests_total{route=\"%s\",status=\"%d\"} %llu\n", key.first.c_str(), key.second,
                   static_cast<unsigned long long>(count));
    }
    AppendHeader(out, "rollguard_request_seconds", "histogram",
                 "Time from a request's arrival to its answer, by route.");
    for (const auto& [route, latency] : latencyByRoute_) {
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            AppendLine(out, "rollguard_request_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n", route.c_str(),
                       kBuckets[i], static_cast<unsigned long long>(latency.buckets[i]));
        }
        // The +Inf bucket is the plain count, which also takes in requests slower than the last
        // bound.
        AppendLine(out, "rollguard_request_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n", route.c_str(),
                   static_cast<unsigned long long>(latency.count));
        AppendLine(out, "rollguard_request_seconds_sum{route=\"%s\"} %.6f\n", route.c_str(), latency.sum);
        AppendLine(out, "rollguard_request_seconds_count{route=\"%s\"} %llu\n", route.c_str(),
                   static_cast<unsigned long long>(latency.count));
    }
    AppendHeader(out, "rollguard_adds_refused_total", "counter", "Adds refused, by reason.");
    // Walks the fixed list, not the map, so a reason not met yet shows as 0. A new reason has to
    // be added to kRefusalReasons to be printed.
    for (const char* reason : kRefusalReasons) {
        const auto found = refusedAdds_.find(reason);
        AppendLine(out, "rollguard_adds_refused_total{reason=\"%s\"} %llu\n", reason,
                   static_cast<unsigned long long>(found == refusedAdds_.end() ? 0 : found->second));
    }
    // Until a source is set the metric is left out, not shown as zero.
    if (closedConnections_) {
        AppendHeader(out, "rollguard_connections_closed_total", "counter",
                     "Connections closed by the service, by reason.");
        for (const auto& [reason, count] : closedConnections_()) {
            AppendLine(out, "rollguard_connections_closed_total{reason=\"%s\"} %llu\n", reason.c_str(),
                       static_cast<unsigned long long>(count));
        }
    }
    AppendHeader(out, "rollguard_rows", "gauge", "Rows stored on the board.");
    AppendLine(out, "rollguard_rows %lld\n", static_cast<long long>(rows));
    out += ProcessMetrics();
    return out;
}

std::string ProcessMetrics() {
    std::string out;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const long page = ::sysconf(_SC_PAGESIZE);
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is field 3, utime 14, stime 15,
    // starttime 22, vsize 23, rss 24.
    const size_t close = stat.rfind(')');
    // The last parenthesis is sought because the command may itself hold spaces or parentheses.
    // Field 3 starts two characters after it.
    std::istringstream fields(close == std::string::npos ? "" : stat.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    // values[0] is field 3, so field 14 sits at index 11.
    const auto field = [&](size_t number) { return number - 3 < values.size() ? std::stod(values[number - 3]) : -1.0; };
    // 22 values reach up to field 24, the last one read below; ticks is a divisor, so it must be
    // positive.
    if (values.size() >= 22 && ticks > 0) {
        AppendHeader(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent, in seconds.");
        // Both times count clock ticks: 250 user and 50 system ticks at 100 a second make 3.00 s.
        AppendLine(out, "process_cpu_seconds_total %.2f\n", (field(14) + field(15)) / static_cast<double>(ticks));
        AppendHeader(out, "process_virtual_memory_bytes", "gauge", "Virtual memory size, in bytes.");
        AppendLine(out, "process_virtual_memory_bytes %.0f\n", field(23));
        AppendHeader(out, "process_resident_memory_bytes", "gauge", "Resident memory size, in bytes.");
        // rss counts pages, while vsize above is in bytes already.
        AppendLine(out, "process_resident_memory_bytes %.0f\n", field(24) * static_cast<double>(page));
        if (const long long boot = BootTime(); boot >= 0) {
            AppendHeader(out, "process_start_time_seconds", "gauge",
                         "Start time of the process since the epoch, in seconds.");
            // starttime counts ticks since boot, so the boot time is added to place it on the
            // epoch's clock.
            AppendLine(out, "process_start_time_seconds %.2f\n",
                       static_cast<double>(boot) + field(22) / static_cast<double>(ticks));
        }
    }
    AppendHeader(out, "process_open_fds", "gauge", "Open file descriptors.");
    AppendLine(out, "process_open_fds %ld\n", OpenDescriptors());
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        AppendHeader(out, "process_max_fds", "gauge", "The limit of open file descriptors.");
        // The soft limit is the one that opening a descriptor runs into.
        AppendLine(out, "process_max_fds %llu\n", static_cast<unsigned long long>(limit.rlim_cur));
    }
    return out;
}

}  // namespace lbserver
