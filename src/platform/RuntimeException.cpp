/*
 * Captures the raw return addresses of the call stack when a RuntimeException is built, and turns
 * them into demangled frame texts only when Stack is asked for. DescribeException rethrows a
 * stored exception to sort it into a RuntimeException, another std::exception or anything else,
 * and fills the matching fields of ExceptionInfo; a null pointer gives all fields empty.
 */
#include "platform/RuntimeException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

std::string Demangle(const char* name) {
  int status = 0;
  // The demangler allocates with malloc, so std::free releases it; when demangling fails, the name
  // is given back unchanged.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// "binary(mangled+0x12) [0x...]" becomes "demangled+0x12"; anything else stays.
std::string FrameText(const char* symbol) {
  std::string s(symbol);
  auto open = s.find('(');
  auto plus = s.find('+', open == std::string::npos ? 0 : open);
  auto close = s.find(')', open == std::string::npos ? 0 : open);
  // A text with an empty name, as in "binary(+0x12)", or without the parentheses or the offset is
  // kept whole.
  if (open == std::string::npos || plus == std::string::npos || close == std::string::npos ||
      plus <= open + 1)
    return s;
  return Demangle(s.substr(open + 1, plus - open - 1).c_str()) + s.substr(plus, close - plus);
}

} // namespace

RuntimeException::RuntimeException(std::string message) : Message(std::move(message)) {
  // At most 64 frames are recorded; the vector then shrinks to the count backtrace gives, or to
  // empty when it gives none.
  frames_.resize(64);
  int n = ::backtrace(frames_.data(), static_cast<int>(frames_.size()));
  frames_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::vector<std::string> RuntimeException::Stack() const {
  std::vector<std::string> out;
  if (frames_.empty()) return out;
  std::unique_ptr<char*, void (*)(void*)> symbols(
      ::backtrace_symbols(frames_.data(), static_cast<int>(frames_.size())), std::free);
  if (!symbols) return out;
  // Frame 0 is this constructor itself.
  for (std::size_t i = 1; i < frames_.size(); ++i) out.push_back(FrameText(symbols.get()[i]));
  return out;
}

ExceptionInfo DescribeException(std::exception_ptr error) {
  ExceptionInfo info;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const RuntimeException& e) {
    info.ClassName = e.ClassName();
    info.Message = e.Message;
    info.Stack = e.Stack();
  } catch (const std::exception& e) {
    info.ClassName = Demangle(typeid(e).name());
    info.Message = e.what();
  } catch (...) {
    info.ClassName = "UnknownException";
  }
  return info;
}
