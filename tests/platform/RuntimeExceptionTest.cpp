/*
 * Checks that DescribeException turns a captured exception into class name, message and stack. The
 * program's own NilObjectException keeps its class, its message and a non-empty stack; a
 * std::out_of_range is named by its std:: class and what() text; a thrown int becomes
 * UnknownException with an empty message.
 */
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
[[noreturn]] void ThrowNil() { throw NilObjectException("no object"); }
} // namespace

TEST(RuntimeException, CarriesClassMessageAndStack) {
  try {
    ThrowNil();
  } catch (...) {
    ExceptionInfo info = DescribeException(std::current_exception());
    EXPECT_EQ(info.ClassName, "NilObjectException");
    EXPECT_EQ(info.Message, "no object");
    EXPECT_FALSE(info.Stack.empty());
  }
}

TEST(RuntimeException, DescribesForeignExceptions) {
  ExceptionInfo std_info = DescribeException(std::make_exception_ptr(std::out_of_range("idx")));
  EXPECT_EQ(std_info.ClassName, "std::out_of_range");
  EXPECT_EQ(std_info.Message, "idx");
  ExceptionInfo other = DescribeException(std::make_exception_ptr(42));
  EXPECT_EQ(other.ClassName, "UnknownException");
  EXPECT_TRUE(other.Message.empty());
}
