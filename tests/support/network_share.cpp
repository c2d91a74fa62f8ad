/*
 * Builds a share from two child processes: a server on loopback that serves a temporary folder,
 * and a FUSE client that mounts it beside that folder. The constructor makes the folders, starts
 * the server and, once its port answers, the client; both start-up loops poll until the thing is
 * ready, the process has ended or the time is up. A failure during set-up records its reason
 * through fail() and leaves client_ at -1, which is what mounted() reads. Teardown goes the other
 * way: client, server, folder.
 */
#include "tests/support/network_share.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvane::testing {

namespace {

constexpr long kFuseMagic = 0x65735546;
// The server and the mount each get this long, counted from their own start.
constexpr auto kStartTime = std::chrono::seconds(10);

// Replaces the whole file. The stream is closed before it is tested, because buffered text may
// fail to reach the disk only then; chmod sets the mode exactly, whatever the umask.
bool writeFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out && ::chmod(path.c_str(), mode) == 0;
}

bool executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// A port on 127.0.0.1 that nothing listens on now.
int freePort() {
    // The port in the address stays 0, so bind() picks a free one and getsockname() tells which. A
    // failure at any step gives 0, which startServer() turns into an error.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

// True when something listens on the port, whoever it is. It serves both to wait for a started
// server and to find port 445 taken beforehand.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

// Starts `argv` with its output to `log` and, when given, HOME set to `home`; its process id.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log, const std::string& home = "") {
    const pid_t pid = ::fork();
    // The parent leaves here, also with -1 when fork() failed; callers test for a process id above
    // 0.
    if (pid != 0) {
        return pid;
    }
    ::setpgid(0, 0);
    // Appending lets a client started again by remount() add to the log of the first. The
    // descriptor itself closes at exec, while its copies made by dup2 stay open as the program's
    // output.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (none >= 0) {
        ::dup2(none, 0);
    }
    if (!home.empty()) {
        ::setenv("HOME", home.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    // execv() needs the closing null pointer. It returns only on failure; the child then exits
    // with 127, and the parent notices through exited().
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Reaps the process as a side effect and drops its status. The first call after the end gets the
// process id, later ones get ECHILD; both count as ended, so asking again does no harm. The id
// must be above 0: waitpid() with -1 would reap any child of the test.
bool exited(pid_t pid) {
    const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
    return reaped == pid || (reaped < 0 && errno == ECHILD);
}

// Ends the process `pid` (SIGTERM, then SIGKILL after a while) and reaps it.
void end(pid_t& pid) {
    // kill() with 0 would signal the test's own process group, and with -1 every process it may
    // signal.
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!exited(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The caller's variable is cleared, so ending it a second time does nothing.
    pid = -1;
}

// At most the last 600 bytes, enough for an error message: of a 1000-byte log, bytes 400 to 999. A
// log that cannot be opened gives an empty text.
std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

// Before the client has mounted, statfs() describes the file system that holds the empty folder,
// and the answer is false.
bool isFuseMount(const std::string& path) {
    struct statfs status {};
    return ::statfs(path.c_str(), &status) == 0 && static_cast<long>(status.f_type) == kFuseMagic;
}

}  // namespace

const char* shareKindName(ShareKind kind) {
    switch (kind) {
        case ShareKind::sshfs:
            return "sshfs";
        case ShareKind::rcloneWebdav:
            return "rcloneWebDAV";
        case ShareKind::smbnetfs:
            return "smbnetfs";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

NetworkShare::NetworkShare(ShareKind kind) : kind_(kind) {
    if (::geteuid() != 0) {
        fail("a share's server is run as root, and the test is not");
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        fail("no /dev/fuse to mount through");
        return;
    }
    // mkdtemp() writes the chosen name over the X's in place. folder_ is set only after it
    // succeeds, so the destructor has nothing to remove after an earlier return.
    std::string folder = (std::filesystem::temp_directory_path() / "korvane-share-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        fail(std::string("cannot make a folder: ") + std::strerror(errno));
        return;
    }
    folder_ = folder;
    served_ = folder_ + "/served";
    mountPoint_ = folder_ + "/mnt";
    ::mkdir(served_.c_str(), 0755);
    ::mkdir(mountPoint_.c_str(), 0755);
    if (startServer()) {
        mountClient();
    }
}

NetworkShare::~NetworkShare() {
    // The mount has to be gone before the folder is removed, or remove_all() would walk into the
    // share through it.
    unmountClient();
    end(server_);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

// Always returns false, so that a caller can record the reason and leave in one statement. The
// kind goes in front, as in "sshfs: cannot write sshd's configuration".
bool NetworkShare::fail(std::string why) {
    why_ = std::string(shareKindName(kind_)) + ": " + std::move(why);
    return false;
}

// Each case checks for its programs, writes the configuration and sets port_ and argv; the common
// end starts the server and waits for the port. On failure server_ is -1 and no process is left
// running.
bool NetworkShare::startServer() {
    const std::string log = folder_ + "/server.log";
    std::vector<std::string> argv;
    switch (kind_) {
        case ShareKind::sshfs: {
            if (!executable("/usr/sbin/sshd") || !executable("/usr/bin/sshfs") ||
                !executable("/usr/bin/ssh-keygen")) {
                return fail("needs sshd and sshfs (openssh-server, sshfs)");
            }
            // One key pair identifies the server, the other logs the client in. With && the exit
            // status tells of a failure of either.
            const std::string keys = "/usr/bin/ssh-keygen -q -t ed25519 -N '' -f '" + folder_ +
                                     "/host_key' && /usr/bin/ssh-keygen -q -t ed25519 -N '' -f '" + folder_ +
                                     "/client_key' >/dev/null 2>&1";
            if (std::system(keys.c_str()) != 0) {
                return fail("ssh-keygen could not make the keys");
            }
            std::filesystem::copy_file(folder_ + "/client_key.pub", folder_ + "/authorized_keys");
            port_ = freePort();
            std::ostringstream config;
            // The client logs in as root, which prohibit-password allows by key. StrictModes is
            // off because sshd would otherwise refuse an authorized_keys file below a folder that
            // others can write to, as the temporary folder usually is.
            config
                << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << folder_ << "/host_key\n"
                << "AuthorizedKeysFile " << folder_ << "/authorized_keys\n"
                << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nPermitRootLogin "
                   "prohibit-password\n"
                << "StrictModes no\nUsePAM no\nPidFile none\nLogLevel ERROR\nSubsystem sftp internal-sftp\n";
            if (!writeFile(folder_ + "/sshd_config", config.str())) {
                return fail("cannot write sshd's configuration");
            }
            ::mkdir("/run/sshd", 0755);  // sshd's own empty folder for its unprivileged child
            // With -D sshd stays in the foreground, so the process spawned is the one to watch and
            // to end; -e sends its messages to the log.
            argv = {"/usr/sbin/sshd", "-D", "-e", "-f", folder_ + "/sshd_config"};
            break;
        }
        case ShareKind::rcloneWebdav:
            if (!executable("/usr/bin/rclone")) {
                return fail("needs rclone");
            }
            port_ = freePort();
            // The server reads its folder afresh at every listing, so that files put there directly
            // (the mount's marker) are seen at once.
            argv = {"/usr/bin/rclone",  "serve",
                    "webdav",           served_,
                    "--addr",           "127.0.0.1:" + std::to_string(port_),
                    "--config",         "/dev/null",
                    "--dir-cache-time", "0s"};
            break;
        case ShareKind::smbnetfs: {
            if (!executable("/usr/sbin/smbd") || !executable("/usr/bin/smbnetfs")) {
                return fail("needs smbd and smbnetfs (samba, smbnetfs)");
            }
            // This check must come before smbd starts: with another server on the port, the wait
            // below would succeed at once and take that server for the test's own.
            port_ = 445;
            if (accepts(port_)) {
                return fail(
                    "127.0.0.1:445 is taken already (another Samba?), and smbnetfs takes no other port");
            }
            // Parents come before their subfolders, since mkdir() makes one level only. "/home"
            // becomes the HOME of smbnetfs, which looks for its settings in .smb there.
            for (const char* sub : {"/run", "/lock", "/state", "/cache", "/private", "/home", "/home/.smb"}) {
                ::mkdir((folder_ + sub).c_str(), 0700);
            }
            std::ostringstream config;
            // Samba's working folders are moved into the temporary folder, apart from those of an
            // installed Samba. An unknown user becomes the guest, and "force user" has the files
            // handled as root.
            config << "[global]\n  server role = standalone server\n  smb ports = 445\n"
                   << "  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
                   << "  pid directory = " << folder_ << "/run\n  lock directory = " << folder_ << "/lock\n"
                   << "  state directory = " << folder_ << "/state\n  cache directory = " << folder_
                   << "/cache\n"
                   << "  private dir = " << folder_ << "/private\n  ncalrpc dir = " << folder_
                   << "/run/ncalrpc\n"
                   << "  log file = " << folder_
                   << "/smbd.%m\n  map to guest = Bad User\n  guest account = root\n"
                   << "  disable spoolss = yes\n  load printers = no\n  server min protocol = SMB2\n"
                   << "[share]\n  path = " << served_
                   << "\n  read only = no\n  guest ok = yes\n  force user = root\n";
            if (!writeFile(folder_ + "/smb.conf", config.str()) ||
                !writeFile(folder_ + "/home/.smb/smb.conf", "[global]\n  client min protocol = SMB2\n") ||
                !writeFile(folder_ + "/home/.smb/smbnetfs.conf",
                           "smb_query_browsers false\nshow_hidden_hosts true\nhost 127.0.0.1 visible=true\n"
                           "auth \"guest\" \"\"\n")) {
                return fail("cannot write Samba's configuration");
            }
            argv = {"/usr/sbin/smbd", "-F", "--no-process-group", "-s", folder_ + "/smb.conf",
                    "--debug-stdout"};
            break;
        }
    }
    if (port_ == 0) {
        return fail("no free port on 127.0.0.1");
    }
    server_ = spawn(argv, log);
    const auto deadline = std::chrono::steady_clock::now() + kStartTime;
    // server_ is tested before exited() so that a failed fork never reaches waitpid() as -1.
    while (!accepts(port_)) {
        if (server_ <= 0 || exited(server_) || std::chrono::steady_clock::now() > deadline) {
            // Still running means that the time ran out; a server that ended by itself has been
            // reaped by exited() already.
            if (server_ > 0 && !exited(server_)) {
                end(server_);
            }
            server_ = -1;
            return fail("the server did not start: " + tail(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Called by the constructor and by remount(), so whatever it writes or sets must bear being done
// twice. It relies on port_ and served_ as startServer() left them.
bool NetworkShare::mountClient() {
    const std::string log = folder_ + "/client.log";
    std::vector<std::string> argv;
    std::string home;
    root_ = mountPoint_;
    switch (kind_) {
        case ShareKind::sshfs:
            // -f keeps sshfs in the foreground, so that client_ is the process behind the mount.
            // The host key is new for every share, so it is accepted unseen and not recorded;
            // BatchMode makes ssh fail rather than wait for a password.
            argv = {"/usr/bin/sshfs",
                    "-f",
                    "-o",
                    "IdentityFile=" + folder_ + "/client_key,port=" + std::to_string(port_) +
                        ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR",
                    "root@127.0.0.1:" + served_,
                    mountPoint_};
            break;
        case ShareKind::rcloneWebdav:
            if (!writeFile(folder_ + "/rclone.conf", "[share]\ntype = webdav\nurl = http://127.0.0.1:" +
                                                         std::to_string(port_) + "\nvendor = other\n")) {
                return fail("cannot write rclone's configuration");
            }
            // The cache for writes that rclone itself advises for WebDAV, which cannot stream.
            argv = {
                "/usr/bin/rclone",  "mount",  "--config",    folder_ + "/rclone.conf", "share:", mountPoint_,
                "--vfs-cache-mode", "writes", "--cache-dir", folder_ + "/rclone-cache"};
            break;
        case ShareKind::smbnetfs:
            argv = {"/usr/bin/smbnetfs", mountPoint_, "-f"};
            home = folder_ + "/home";
            // smbnetfs shows hosts as folders and their shares below them, so the share lies two
            // levels under the mount point; "share" is the section name in smb.conf.
            root_ = mountPoint_ + "/127.0.0.1/share";
            break;
    }
    // A file the share holds from the start shows that the mount is the test's own share.
    const std::string marker = ".korvane-share";
    // Written to the served folder directly, so that seeing it under root_ proves that client and
    // server both answer. It is deleted through the mount once seen, and tests do not meet it.
    writeFile(served_ + "/" + marker, "", 0644);
    client_ = spawn(argv, log, home);
    const auto deadline = std::chrono::steady_clock::now() + kStartTime;
    struct stat status {};
    // The mount alone is not enough: a client may mount before it can reach its server.
    while (!(isFuseMount(mountPoint_) && ::stat((root_ + "/" + marker).c_str(), &status) == 0)) {
        if (client_ <= 0 || exited(client_) || std::chrono::steady_clock::now() > deadline) {
            const pid_t failed = client_;
            // client_ is cleared first because mounted() goes by it; the copy is kept to detach
            // the mount and end the process.
            client_ = -1;
            if (failed > 0 && !exited(failed)) {
                ::umount2(mountPoint_.c_str(), MNT_DETACH);
                pid_t again = failed;
                end(again);
            }
            return fail("the mount did not appear: " + tail(log) + tail(folder_ + "/server.log"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::unlink((root_ + "/" + marker).c_str());
    return true;
}

// Does nothing without a client. Otherwise client_ is -1 afterwards on every path, and the client
// has been reaped.
void NetworkShare::unmountClient() {
    if (client_ <= 0) {
        return;
    }
    if (kind_ == ShareKind::rcloneWebdav) {
        // rclone's mount outlives an unmount from outside; asked to end, it unmounts itself.
        end(client_);
        // Gone already where it unmounted itself; one whose client died is detached (a statfs
        // of it would only answer ENOTCONN).
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        return;
    }
    // A file the test has just closed may keep the mount busy for a moment.
    bool unmounted = false;
    // Up to 50 tries 20 ms apart, about a second. After that MNT_DETACH takes the mount out of the
    // tree even while something still uses it.
    for (int attempt = 0; attempt < 50 && !unmounted; ++attempt) {
        unmounted = ::umount2(mountPoint_.c_str(), 0) == 0;
        if (!unmounted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!unmounted) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    // The client ends once its mount is gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!exited(client_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            end(client_);
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    client_ = -1;
}

// Stops at the first file that fails; those before it stay written. The stream is tested after
// close() because an error on a share may show only there. A failure sets why() but leaves the
// share mounted.
bool NetworkShare::put(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, content] : files) {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            return fail("cannot write " + name + " on the share: " + std::strerror(errno));
        }
    }
    return true;
}

// The server keeps its port and folder, so the files are still there afterwards. If mounting
// fails, mounted() turns false.
bool NetworkShare::remount() {
    unmountClient();
    return mountClient();
}

}  // namespace korvane::testing
