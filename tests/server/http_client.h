// A bare HTTP/1.1 client for the web page tests: sends the bytes it is
// given (well-formed or not) over loopback and reads the answer until the
// server closes, so a test sees exactly what the server sent.
#pragma once
#include <map>
#include <string>

struct HttpAnswer {
    int status = 0;  // 0: no status line came back
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool closed = false;  // the server closed the connection
};

HttpAnswer http_exchange(int port, const std::string& request);
// GET path with "Connection: close" and optional extra header lines.
HttpAnswer http_get(int port, const std::string& path, const std::string& extra = "");
