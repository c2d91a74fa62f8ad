#pragma once
// A network share served on this machine (loopback only) and mounted through the FUSE client a
// desktop uses for it, for tests of what network file systems do differently: sshfs against an
// sshd of the test's own (its own port, host key and authorized key), rclone's mount of a WebDAV
// remote that `rclone serve webdav` gives, and smbnetfs against an smbd of the test's own.
//
//     NetworkShare share(ShareKind::sshfs);
//     if (!share.mounted()) {
//         GTEST_SKIP() << share.why();
//     }
//     share.put("Привет.txt", "hello");
//     ... work in share.root() ...
//
// Everything lives in a temporary folder of its own: the served folder, the configurations and
// keys, the mount point and the servers' logs. The destructor unmounts, ends the client and the
// server (by their process ids) and removes the folder. Where a server or client is missing, the
// test is not root, or a server does not start or a mount does not appear within a few seconds,
// `mounted()` is false and `why()` says why (with the end of the server's log).
//
// smbnetfs cannot be given a port: its smbd listens on 127.0.0.1:445, and where that port is
// taken (another Samba, another test's share) the share is not mounted.

#include <sys/types.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

enum class ShareKind { sshfs, rcloneWebdav, smbnetfs };

// "sshfs", "rcloneWebDAV", "smbnetfs".
const char* shareKindName(ShareKind kind);

inline void PrintTo(ShareKind kind, std::ostream* out) {
    *out << shareKindName(kind);
}

class NetworkShare {
public:
    explicit NetworkShare(ShareKind kind);
    ~NetworkShare();
    NetworkShare(const NetworkShare&) = delete;
    NetworkShare& operator=(const NetworkShare&) = delete;

    ShareKind kind() const { return kind_; }
    bool mounted() const { return client_ > 0; }
    const std::string& why() const { return why_; }
    // The shared folder as the client shows it, without a trailing separator.
    const std::string& root() const { return root_; }
    std::string file(const std::string& name) const { return root_ + "/" + name; }

    // Writes files (name, content) through the mount. False, with why(), when it could not.
    bool put(const std::vector<std::pair<std::string, std::string>>& files);

    // Unmounts the share and mounts it again (a client that lost its server and came back),
    // with the server left running. Nothing on it may be open. False, with why(), when it could not.
    bool remount();

private:
    bool startServer();
    bool mountClient();
    void unmountClient();
    bool fail(std::string why);

    ShareKind kind_;
    std::string folder_;  // holds everything below
    std::string served_;  // the server's folder
    std::string mountPoint_;
    std::string root_;
    int port_ = 0;
    pid_t server_ = -1;
    pid_t client_ = -1;
    std::string why_;
};

}  // namespace korvane::testing
