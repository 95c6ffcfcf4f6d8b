// DownloadURL against a loopback HTTP server of the test: whole resources, empty ones, redirects
// and errors not followed, the size cap, a stalled answer, other schemes and unknown hosts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/url_download.h"
#include "image_test_support.h"

namespace {

// Answers GET /N (N bytes), /empty, /302, /404, /nolength/N (no length, closed after) and /stall.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back for Url(). The
    // thread starts last, when the socket and port are set. If bind or listen fails, no thread is
    // started, and the destructor allows for that.
    LoopbackServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0) return;
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // The order matters: the flag ends the loops, and Serve must be joined before workers_ is
        // walked because it appends to that vector. The listening socket is closed last, when
        // nothing polls it.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (std::thread& t : workers_) t.join();
        close(fd_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int connections() const { return connections_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // Waking every 20 ms lets the loop notice stop_; a blocking accept would hang the
            // destructor's join.
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            // Counted before the answer is sent, so a client that has its answer is already
            // included when the test reads the count.
            ++connections_;
            workers_.emplace_back([this, c] { Answer(c); });
        }
    }
    void Send(int c, const std::string& s) {
        for (size_t done = 0; done < s.size();) {
            // One call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up early, as the size cap can cause, into an error return and not a signal
            // that ends the test program.
            ssize_t n = send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    void Answer(int c) {
        std::string request;
        char buf[4096];
        // The request may arrive in pieces; the blank line marks the end of its headers.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // "GET " is four characters, so "GET /20000 HTTP/1.1" gives "/20000".
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        agent_ok_ = request.find("User-Agent: Quillane\r\n") != std::string::npos;
        if (path == "/stall") {
            // Promises 100 bytes but sends 3, then keeps the connection open until the client
            // closes it or the server stops.
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
            while (!stop_) {
                pollfd p{c, POLLIN, 0};
                if (poll(&p, 1, 20) > 0 && recv(c, buf, sizeof buf, 0) <= 0) break;
            }
        } else if (path == "/302") {
            // The target would answer with 20000 bytes, so a client following it would show up as
            // a second connection and a non-zero handle.
            Send(c, "HTTP/1.1 302 Found\r\nLocation: /20000\r\nContent-Length: 5\r\n\r\nmoved");
        } else if (path == "/404") {
            Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
        } else if (path == "/empty") {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        } else if (path.rfind("/nolength/", 0) == 0) {
            const size_t n = std::stoul(path.substr(10));
            Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            Send(c, Body(n));
        } else {
            const size_t n = std::stoul(path.substr(1));
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n");
            Send(c, Body(n));
        }
        // For /nolength this close is what tells the client that the body is complete.
        close(c);
    }

public:
    static std::string Body(size_t n) {
        std::string s(n, '\0');
        // i * 31 alone repeats every 256 bytes. The second term shifts the pattern every 977
        // bytes, so a lost or repeated block shows: byte 0 is 0, while byte 1024 is 1.
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + i / 977);
        return s;
    }
    bool agentOk() const { return agent_ok_; }

private:
    int fd_ = -1;
    int port_ = 0;
    // These three are shared between the test's thread and the server's threads, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<bool> agent_ok_{false};
    std::thread thread_;
    std::vector<std::thread> workers_;
};

std::string Take(MemHandle h) {
    auto b = imgtest::TakeBytes(h);
    return std::string(b.begin(), b.end());
}

class UrlDownload : public ::testing::Test {
protected:
    // Keeps the limits set by one test from carrying over to the next.
    void TearDown() override { SetDownloadTimeLimits(0, 0); }
    LoopbackServer server_;
};

TEST_F(UrlDownload, AWholeResourceArrives) {
    MemHandle h = DownloadURL(server_.Url("/20000").c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetHandleLength(h), 20000u);
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 raw bytes.
    EXPECT_TRUE(Take(h) == LoopbackServer::Body(20000));
    EXPECT_TRUE(server_.agentOk());
}

TEST_F(UrlDownload, AnEmptyResourceGivesAnEmptyHandle) {
    MemHandle h = DownloadURL(server_.Url("/empty").c_str());
    // An empty resource is a success: a real handle of length 0, distinct from the 0 that means
    // failure.
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetHandleLength(h), 0u);
    FreeHandle(&h);
}

TEST_F(UrlDownload, RedirectsAndErrorsGiveNothingAndAreNotFollowed) {
    for (const char* path : {"/302", "/404"}) {
        const int before = server_.connections();
        EXPECT_EQ(DownloadURL(server_.Url(path).c_str()), 0u) << path;
        EXPECT_EQ(server_.connections(), before + 1) << path;
    }
}

TEST_F(UrlDownload, MoreThanTheLimitGivesNothing) {
    // The first answer declares its length and the second does not, so the cap must also hold on
    // the bytes received. Exactly 16000000 still passes.
    EXPECT_EQ(DownloadURL(server_.Url("/16000001").c_str()), 0u);
    EXPECT_EQ(DownloadURL(server_.Url("/nolength/16000001").c_str()), 0u);
    MemHandle h = DownloadURL(server_.Url("/nolength/16000000").c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetHandleLength(h), 16000000u);
    FreeHandle(&h);
}

TEST_F(UrlDownload, AStalledAnswerEndsWithinTheLimit) {
    // The server never finishes this answer by itself, so only the client's limits can end the
    // call.
    SetDownloadTimeLimits(300, 600);
    EXPECT_EQ(DownloadURL(server_.Url("/stall").c_str()), 0u);
}

TEST_F(UrlDownload, OtherSchemesAndUnknownHostsGiveNothing) {
    const int before = server_.connections();
    EXPECT_EQ(DownloadURL("ftp://127.0.0.1/x.png"), 0u);
    EXPECT_EQ(DownloadURL("file:///etc/passwd"), 0u);
    EXPECT_EQ(DownloadURL(nullptr), 0u);
    EXPECT_EQ(server_.connections(), before);
    SetDownloadTimeLimits(1000, 2000);
    // The .invalid top-level domain is reserved and never resolves.
    EXPECT_EQ(DownloadURL("http://nonexistent.invalid/x.png"), 0u);
}

}  // namespace
