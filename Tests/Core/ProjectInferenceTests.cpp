#include "Rules/ProjectInference.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ostrel::ProjectInference::host;

TEST(ProjectInferenceHost, TableOfAddresses) {
    struct Case {
        std::optional<std::string> address;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"https://www.Example.com/path?q=1#top", "example.com"},
        {"https://WWW.EXAMPLE.COM", "example.com"},
        {"http://user:secret@Docs.Example.org:8443/a", "docs.example.org"},
        {"https://wwwexample.com/", "wwwexample.com"},
        {"https://www2.example.com/", "www2.example.com"},
        {"https://sub.www.example.com/", "sub.www.example.com"},
        {"//www.example.net/relative", "example.net"},
        {"example.com/no/scheme", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"file:///home/user/notes.txt", std::nullopt},
        {"https://[2001:DB8::1]:8080/", "2001:db8::1"},
        {"http://192.168.0.1/admin", "192.168.0.1"},
        {"https://exa mple.com/", std::nullopt},
        {"not a url at all", std::nullopt},
        {"https://%C3%9Cber.example/", "\xC3\xBC"
                                       "ber.example"},
        {std::string("https://example.com\0.evil.org/", 30), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host(c.address), c.expected) << (c.address ? *c.address : "(absent)");
    }
}

} // namespace
