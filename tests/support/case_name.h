#pragma once

#include <gtest/gtest.h>

#include <string>

namespace pellucora::testing_support {

// Names each row of a parameterised table by its `name` field, so that every
// row is its own test case in the report.
struct CaseName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return std::string(row.param.name);
  }
};

}  // namespace pellucora::testing_support
