/*
 * Runs a private D-Bus and avahi daemons as child processes, each in the network namespace asked
 * for, and queries them with command-line tools. Both kinds go through run, which forks and
 * executes: spawn keeps the pid in started_ for the destructor, while capture reads the output
 * through a pipe and reaps the child at once. startAvahi brings up the bus first, since the daemon
 * and the state query both need it. The directory holds the bus socket and the log that the
 * programs share.
 */
#include "support/MdnsNetwork.h"

#include "support/EndsWithTest.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#ifndef ZARN_MDNS_RESPONDER_PATH
#error "ZARN_MDNS_RESPONDER_PATH names sim/mdns-responder"
#endif

namespace {

// The text of a descriptor until its end.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        // The end comes only when every copy of the pipe's write end is closed, so capture closes
        // its own before it calls this.
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

// Splits an avahi-browse line at the semicolons.
std::vector<std::string> fields(const std::string& line)
{
    // Empty fields in the middle are kept, but one after a final semicolon is not: "a;;b" gives
    // three parts, "a;b;" two.
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, ';')) {
        parts.push_back(part);
    }
    return parts;
}

// The TXT entries: quoted texts separated by blanks.
std::set<std::string> textEntries(const std::string& text)
{
    std::set<std::string> entries;
    std::string::size_type at = 0;
    while ((at = text.find('"', at)) != std::string::npos) {
        // For "a=1" "b=2" the first quotes are at 0 and 4, which gives a=1, and the search goes on
        // at 5. A quote without a partner ends it.
        const std::string::size_type end = text.find('"', at + 1);
        if (end == std::string::npos) {
            break;
        }
        // Unescaped only after the split, so a quote written as \034 stays inside its entry.
        entries.insert(unescapeBrowseText(text.substr(at + 1, end - at - 1)));
        at = end + 1;
    }
    return entries;
}

}  // namespace

// The three digits are a decimal byte value: Lab\032One becomes "Lab One", and \195\164 the two
// UTF-8 bytes of one letter. A backslash without three digits after it is copied as it stands.
std::string unescapeBrowseText(const std::string& text)
{
    std::string plain;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(text[i + 1]) &&
            std::isdigit(text[i + 2]) && std::isdigit(text[i + 3])) {
            plain += static_cast<char>(std::stoi(text.substr(i + 1, 3)));
            // Skips the digits; the loop's own step then passes the last of them.
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

MdnsNetwork::MdnsNetwork(std::string directory) : directory_(std::move(directory))
{
    std::error_code ignored;
    std::filesystem::create_directories(directory_, ignored);
}

MdnsNetwork::~MdnsNetwork()
{
    // Newest first: avahi before the bus it is on.
    for (auto pid = started_.rbegin(); pid != started_.rend(); ++pid) {
        // Each child is waited for before the next one is signalled, so the order holds for their
        // ends and not just for the signals.
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
    }
}

pid_t MdnsNetwork::run(const std::string& namespacePath, const std::vector<std::string>& arguments,
                       int outputFd)
{
    // Made before fork: the test has threads, so the child only makes
    // system calls until exec.
    std::vector<std::string> words = arguments;
    // These pointers lead into the strings of words, which must neither change nor go away before
    // the exec.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    // The child gets this environment alone, which points its system bus at the test's own.
    // execvpe itself searches the PATH of the test process; the one here serves the program's own
    // look-ups.
    std::vector<std::string> environment = {"DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(),
                                            "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    const std::string log = directory_ + "/programs.log";
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // SIGTERM: the responder's script then stops its bus and avahi.
        endWithTest(test, SIGTERM);
        // The signal mask survives an exec, so a SIGTERM blocked in the test's thread would stay
        // blocked in the program and the destructor could wait forever.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Appending keeps programs that write at the same time from overwriting each other. The
        // copies made by dup2 lose the close-on-exec flag, so they stay open in the program while
        // this descriptor does not.
        const int quiet = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        dup2(outputFd >= 0 ? outputFd : quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (!namespacePath.empty()) {
            // Only the network changes; file paths such as the bus socket's still lead to the same
            // files.
            const int ns = open(namespacePath.c_str(), O_RDONLY | O_CLOEXEC);
            if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
                _exit(126);
            }
        }
        execvpe(argv[0], argv.data(), envp.data());
        // _exit, because exit would run the test's own exit handlers and flush its buffered output
        // a second time.
        _exit(127);
    }
    return pid;
}

pid_t MdnsNetwork::spawn(const std::string& namespacePath,
                         const std::vector<std::string>& arguments)
{
    // A positive pid says only that the fork worked; a failed exec shows later, so the callers
    // wait for a sign of life.
    const pid_t pid = run(namespacePath, arguments, -1);
    if (pid > 0) {
        started_.push_back(pid);
    }
    return pid;
}

bool MdnsNetwork::waitForBus()
{
    const std::string socket = directory_ + "/bus";
    return waitUntil([&] {
        struct stat status;
        return stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    });
}

bool MdnsNetwork::startBus()
{
    // A failed fork leaves bus_ without a positive pid, so the next call tries again.
    if (bus_ > 0) {
        return true;
    }
    // The bus serves by its socket's path, from whichever namespace; the
    // test's own is never the machine's (the suite runs under unshare -n).
    bus_ = spawn("", {ZARN_MDNS_RESPONDER_PATH, "bus", directory_});
    return bus_ > 0 && waitForBus();
}

bool MdnsNetwork::startAvahi(const std::string& namespacePath, const std::string& hostName,
                             const std::string& interfaceName)
{
    if (!startBus()) {
        return false;
    }
    if (spawn(namespacePath,
              {ZARN_MDNS_RESPONDER_PATH, "avahi", directory_, hostName, interfaceName}) <= 0) {
        return false;
    }
    return waitForRunning();
}

bool MdnsNetwork::waitForRunning()
{
    // AVAHI_SERVER_RUNNING is 2.
    return waitUntil([&] {
        // While avahi is not yet on the bus the query prints no such state, and the wait simply
        // asks again.
        return capture("",
                       {"dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.Avahi",
                        "/", "org.freedesktop.Avahi.Server.GetState"})
                   .find("int32 2") != std::string::npos;
    });
}

std::vector<MdnsNetwork::Service> MdnsNetwork::browse(const std::string& namespacePath,
                                                      const std::string& type)
{
    // The time limit matters because capture reads until the program ends: a browse that hangs
    // would hang the test.
    const std::string text =
        capture(namespacePath, {"timeout", "10", "avahi-browse", "-rtp", type});
    std::vector<Service> services;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> parts = fields(line);
        // A service without TXT ends in its port's field.
        if (parts.size() < 9 || parts[0] != "=") {
            continue;
        }
        // Fields 2 (protocol) and 5 (domain) are left out, so a service resolved over both IPv4
        // and IPv6 gives two entries that may differ only in their address.
        services.push_back({parts[1], unescapeBrowseText(parts[3]), parts[4], parts[6], parts[7],
                            parts[8], textEntries(parts.size() > 9 ? parts[9] : "")});
    }
    return services;
}

std::string MdnsNetwork::capture(const std::string& namespacePath,
                                 const std::vector<std::string>& arguments)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return "";
    }
    const pid_t pid = run(namespacePath, arguments, output[1]);
    // With this end still open in the test, the read below would never see the end of the output.
    close(output[1]);
    // Read to the end before waiting: a program with more output than the pipe holds would block
    // in its write and never exit. After a failed fork there is no writer, and the text is empty.
    std::string text = readAll(output[0]);
    close(output[0]);
    if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
    return text;
}

// Holds the error output of every program, and the standard output of those started by spawn;
// empty when there is no log yet.
std::string MdnsNetwork::log() const
{
    std::ifstream in(directory_ + "/programs.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
