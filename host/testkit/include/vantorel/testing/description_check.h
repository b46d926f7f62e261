// Checks that the description printed as it is made reads exactly as the one built as a
// value and printed whole. Include it from test code only.
#pragma once

#include <gtest/gtest.h>

#include <sstream>

#include <vantorel/host_api.h>

namespace vantorel::testing {

// The open documents' description written topic by topic after `head`'s members equals,
// in both printed forms, `head` with DescribeDocuments's members printed whole.
inline void ExpectWrittenAsBuilt(const DescribeOptions& options, const Value& head) {
  Value whole = head;
  const Value described = DescribeDocuments(options);
  for (const auto& [key, value] : described.members()) whole.Set(key, value);
  for (bool json : {false, true}) {
    std::ostringstream written;
    WriteDocuments(options, head, json, written);
    EXPECT_TRUE(written.str() == (json ? FormatJson(whole) : FormatTree(whole)))
        << "the written description differs from the built one in the " << (json ? "JSON" : "tree") << " form";
  }
}

}  // namespace vantorel::testing
