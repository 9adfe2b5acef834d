#pragma once
// The run-time exceptions of the program.  Each carries its class name, a
// message and the call stack captured where it was constructed (one text per
// frame), which the error report shows.
#include <exception>
#include <string>
#include <vector>

class RuntimeException : public std::exception {
public:
  explicit RuntimeException(std::string message = {});
  const char* what() const noexcept override { return Message.c_str(); }
  virtual std::string ClassName() const { return "RuntimeException"; }
  // The call stack at construction, innermost frame first, one text per frame.
  std::vector<std::string> Stack() const;

  std::string Message;

private:
  std::vector<void*> frames_;
};

#define LUMIVANE_EXCEPTION_CLASS(Name, Base)                               \
  class Name : public Base {                                               \
  public:                                                                  \
    explicit Name(std::string message = {}) : Base(std::move(message)) {}  \
    std::string ClassName() const override { return #Name; }               \
  }

LUMIVANE_EXCEPTION_CLASS(NilObjectException, RuntimeException);
LUMIVANE_EXCEPTION_CLASS(OutOfBoundsException, RuntimeException);
LUMIVANE_EXCEPTION_CLASS(IOException, RuntimeException);
LUMIVANE_EXCEPTION_CLASS(UnsupportedFormatException, RuntimeException);
LUMIVANE_EXCEPTION_CLASS(InvalidArgumentException, RuntimeException);
LUMIVANE_EXCEPTION_CLASS(DatabaseException, RuntimeException);

// The class name, message and stack of any exception: for a RuntimeException
// its own, for another std::exception its dynamic type name and what().
struct ExceptionInfo {
  std::string ClassName;
  std::string Message;
  std::vector<std::string> Stack;
};
ExceptionInfo DescribeException(std::exception_ptr error);
