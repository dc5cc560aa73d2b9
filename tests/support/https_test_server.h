// tests/support/https_test_server.h
//
// An HTTPS server on 127.0.0.1 for tests of the update check, as a real one answers: Python's
// http.server behind ssl, with a certificate for 127.0.0.1 that openssl makes for the test
// (CaFile() is the file to trust). Each path plays one server:
//   /page     200 with the page SetPage wrote into the server's folder
//   /hang     accepts the request and never answers
//   /redirect answers 302 to itself, forever
//   /error    500
//   /huge     100 MB of body without a length, until the client goes
// The server is this test's own child process, ended by its id.
#pragma once

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace glimmora::test {

class HttpsTestServer {
public:
    HttpsTestServer()
    {
        m_folder = HomePath("https-server");
        RunTool({ "mkdir", "-p", m_folder });
        const std::string key = m_folder + "/key.pem";
        m_caFile = m_folder + "/cert.pem";
        if (RunTool({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                "-out", m_caFile, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1" })
            != 0)
            return;
        const std::string script = m_folder + "/serve.py";
        std::ofstream(script) << kScript;
        SetPage("");
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // The system's own interpreter where there is one: a version manager's python3
            // first in the path is a chain of shell scripts that took seven seconds of every
            // test to start on a busy machine.
            if (access(kSystemPython, X_OK) == 0)
                execl(kSystemPython, "python3", script.c_str(), m_caFile.c_str(), key.c_str(),
                    m_folder.c_str(), static_cast<char*>(nullptr));
            execlp("python3", "python3", script.c_str(), m_caFile.c_str(), key.c_str(),
                m_folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The first line is the port, written once the server listens.
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_port = line.empty() ? 0 : static_cast<unsigned short>(std::stoi(line));
    }
    ~HttpsTestServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    bool Running() const { return m_port != 0; }
    unsigned short Port() const { return m_port; }
    const std::string& CaFile() const { return m_caFile; }
    std::string Url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void SetPage(const std::string& body) { std::ofstream(m_folder + "/page.htm") << body; }

private:
    static constexpr const char* kSystemPython = "/usr/bin/python3";
    static constexpr const char* kScript = R"(
import http.server, os, ssl, sys, time

cert, key, folder = sys.argv[1], sys.argv[2], sys.argv[3]

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == '/page':
            with open(os.path.join(folder, 'page.htm'), 'rb') as f:
                body = f.read()
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == '/hang':
            time.sleep(600)
        elif self.path == '/redirect':
            self.send_response(302)
            self.send_header('Location', '/redirect')
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif self.path == '/error':
            self.send_response(500)
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif self.path == '/huge':
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Connection', 'close')
            self.end_headers()
            chunk = b'x' * 65536
            try:
                for _ in range(1600):
                    self.wfile.write(chunk)
            except OSError:
                pass
        else:
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

    std::string m_folder;
    std::string m_caFile;
    pid_t m_pid = -1;
    unsigned short m_port = 0;
};

} // namespace glimmora::test
