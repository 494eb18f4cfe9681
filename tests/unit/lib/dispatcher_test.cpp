/*
 * Sends calls by name through a fake desktop and compares what comes back, to pin the lookup by
 * name and the check that the argument text is JSON.
 */
#include "lib/dispatch/dispatcher.hpp"

#include <gtest/gtest.h>

#include "lib/dispatch/call_errors.hpp"
#include "support/page_call.hpp"

namespace tarvelo {
namespace {

using testing::call;
using testing::FakeDesktop;

TEST(Dispatcher, HostAndSystemInformationAnswerEveryCallerWhateverTheArguments) {
    FakeDesktop desktop;
    // The third caller has no window, which other commands refuse; these two must answer it all
    // the same.
    const platform::Caller callers[] = {{"operator", "operator"}, {"stage", "stage"}, {"browser-operator", {}}};
    for (const auto& caller : callers) {
        for (std::string_view args : {"{}", "{\"x\":1}", "[]", "null"}) {
            auto host = call(desktop, "host_info", args, caller);
            EXPECT_EQ(host.value, R"({"host_version":")" TARVELO_VERSION R"(","sdk_version":"1.0"})");
            auto system = call(desktop, "system_info", args, caller);
            EXPECT_EQ(system.value, R"({"platform":"linux","arch":"x86_64","version":"linux"})");
        }
    }
}

TEST(Dispatcher, UnknownNamesAreRejectedByExactByteMatch) {
    FakeDesktop desktop;
    // Near misses of host_info and the empty name: trimming, case folding or treating a hyphen as
    // an underscore would let one through.
    for (std::string_view name : {"Host_info", "host_info ", "", "host-info", "HOST_INFO"}) {
        auto answer = call(desktop, name, "{}");
        EXPECT_EQ(answer.error, call_errors::unknown_command(name)) << name;
        EXPECT_EQ(answer.answers, 1);
    }
}

TEST(Dispatcher, ArgumentsThatAreNotJsonAreRejected) {
    FakeDesktop desktop;
    auto answer = call(desktop, "host_info", "{not json");
    EXPECT_EQ(answer.error, call_errors::malformed_call());
}

}  // namespace
}  // namespace tarvelo
