// Ways to make a batch of rewritten files durable, timed against each other. The run reads
// each file, writes its new bytes to a temporary beside it and hands that over; how the
// temporaries are flushed and renamed is the mode:
//
//   each W      W threads, each commit on its own: fsync the temporary, rename, fsync the
//               folder (fr's scheme before group commits)
//   each-early W  as each, the temporary's write-back started as soon as it is written
//               (sync_file_range), so that its fsync finds less to do
//   group B     one thread commits B temporaries at once: syncfs, fsync each (which finds
//               nothing left to write but still tells its own write-back error), rename
//               each, one folder fsync
//   group-nofsync B  as group, without the fsync of each temporary (what that fsync costs;
//               fr trusts a syncfs that reports no write-back error in the same way)
//
//   fr_bench_group_commit MODE N FROM TO FILE...
//
// GROUP_TRACE=1 prints, for each group, its files, the system's unwritten data (Dirty and
// Writeback of /proc/meminfo) before its syncfs, and how long that syncfs took.
#include "bench/RewriteBytes.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Temporary {
    int fd = -1;
    std::string name;
    std::string target;
};

[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

bool startWriteBack = false;

Temporary writeTemporary(const char* path, const std::string& bytes) {
    Temporary t{-1, std::string(path) + ".group-tmp", path};
    t.fd = open(t.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (t.fd < 0 || write(t.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail(t.name);
    if (startWriteBack && sync_file_range(t.fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0)
        fail(t.name);
    return t;
}

// Hands temporaries from the reading thread to the committing ones, at most `limit` waiting.
class Queue {
public:
    explicit Queue(std::size_t limit) : limit_(limit) {}
    void push(Temporary t) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.size() < limit_; });
        waiting_.push_back(std::move(t));
        changed_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // Up to `most` temporaries, at least one unless the queue is closed and empty.
    std::vector<Temporary> take(std::size_t most) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
        std::vector<Temporary> taken;
        while (!waiting_.empty() && taken.size() < most) {
            taken.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        changed_.notify_all();
        return taken;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Temporary> waiting_;
    std::size_t limit_;
    bool closed_ = false;
};

int folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(folder);
    return fd;
}

void commitEach(Queue& queue) {
    for (;;) {
        std::vector<Temporary> one = queue.take(1);
        if (one.empty())
            return;
        Temporary& t = one.front();
        if (fsync(t.fd) != 0 || rename(t.name.c_str(), t.target.c_str()) != 0)
            fail(t.target);
        close(t.fd);
        const int folder = folderOf(t.target);
        if (fsync(folder) != 0)
            fail("folder");
        close(folder);
    }
}

// Dirty and Writeback of /proc/meminfo: what a syncfs may have to write besides ours.
long dirtyKiB() {
    FILE* in = std::fopen("/proc/meminfo", "r");
    if (!in)
        return -1;
    char line[256];
    long total = 0;
    while (std::fgets(line, sizeof line, in)) {
        long kib = 0;
        if (std::sscanf(line, "Dirty: %ld", &kib) == 1 ||
            std::sscanf(line, "Writeback: %ld", &kib) == 1)
            total += kib;
    }
    std::fclose(in);
    return total;
}

void commitGroups(Queue& queue, std::size_t batch, bool fsyncEach) {
    for (;;) {
        std::vector<Temporary> group = queue.take(batch);
        if (group.empty())
            return;
        const int folder = folderOf(group.front().target);
        const long dirty = dirtyKiB();
        const auto start = std::chrono::steady_clock::now();
        if (syncfs(folder) != 0)
            fail("syncfs");
        if (std::getenv("GROUP_TRACE"))
            std::fprintf(
                stderr, "%zu files, dirty %ld KiB, syncfs %lld us\n", group.size(), dirty,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
        for (Temporary& t : group) {
            if ((fsyncEach && fsync(t.fd) != 0) || rename(t.name.c_str(), t.target.c_str()) != 0)
                fail(t.target);
            close(t.fd);
        }
        if (fsync(folder) != 0)
            fail("folder");
        close(folder);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s each|group|group-nofsync N FROM TO FILE...\n", argv[0]);
        return 2;
    }
    const std::string_view mode = argv[1];
    const auto n = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    const bool each = mode == "each" || mode == "each-early";
    startWriteBack = mode == "each-early";
    // Each worker may hold one temporary and one more may wait for it, as fr's pipeline;
    // a group commit fills the next batch while one is flushed.
    Queue queue(2 * n);
    std::vector<std::thread> workers;
    if (each)
        for (std::size_t i = 0; i < n; ++i)
            workers.emplace_back(commitEach, std::ref(queue));
    else
        workers.emplace_back(commitGroups, std::ref(queue), n, mode == "group");
    std::string content, rewritten;
    for (int i = 5; i < argc; ++i) {
        if (!bench::readAll(argv[i], content))
            fail(argv[i]);
        if (content.find(argv[3]) == std::string::npos)
            continue;
        bench::replaceAll(content, argv[4], argv[3], rewritten);
        queue.push(writeTemporary(argv[i], rewritten));
    }
    queue.close();
    for (std::thread& worker : workers)
        worker.join();
    return 0;
}
