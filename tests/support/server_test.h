// Test fixtures for Windows tests that talk to a local server over Winsock:
// Winsock started once per suite, and, for tests run inside
// tests/http_server.py, its ports read and its state reset before each test.
#pragma once

#include <winsock2.h>

#include <gtest/gtest.h>

#include "tests/support/test_server_client.h"

namespace test_server {

class WinsockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    static void TearDownTestSuite() { WSACleanup(); }
};

class ServerTest : public WinsockTest {
protected:
    void SetUp() override
    {
        port_ = PortFromEnvironment("VANTREL_HTTP_PORT");
        httpsPort_ = PortFromEnvironment("VANTREL_HTTPS_PORT");
        ASSERT_NE(port_, 0) << "run through: python3 tests/http_server.py --exec -- ...";
        ASSERT_TRUE(ResetServer(port_));
    }

    int port_ = 0;
    int httpsPort_ = 0;
};

}  // namespace test_server
