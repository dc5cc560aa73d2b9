// tests/support/http_test_server.h
//
// A one-thread HTTP server on 127.0.0.1 for tests of the internet code: it answers every
// request with the reply the test set (status line, headers and body written as given) and
// keeps the last request it read. The port is chosen by the system.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace glimmora::test {

class HttpTestServer {
public:
    HttpTestServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 8);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpTestServer()
    {
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }

    unsigned short Port() const { return m_port; }
    void SetReply(const std::string& reply)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_reply = reply;
    }
    // A 200 reply with the body.
    void SetPage(const std::string& body)
    {
        SetReply("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    std::string LastRequest()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_request;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            // The head, then as much body as Content-Length announces.
            for (;;) {
                const size_t head = request.find("\r\n\r\n");
                if (head != std::string::npos) {
                    size_t want = 0;
                    const size_t cl = request.find("Content-Length: ");
                    if (cl != std::string::npos && cl < head)
                        want = std::stoul(request.substr(cl + 16));
                    if (request.size() >= head + 4 + want)
                        break;
                }
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
                // Not HTTP (a TLS greeting): answer at once.
                if (request[0] < 'A' || request[0] > 'Z')
                    break;
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_request = request;
                reply = m_reply;
            }
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            shutdown(client, SHUT_RDWR);
            close(client);
        }
    }

    int m_listener = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop { false };
    std::mutex m_lock;
    std::string m_reply
        = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    std::string m_request;
    std::thread m_thread;
};

} // namespace glimmora::test
