#pragma once
// Small named types of the serializer package that nothing here reads or writes values of.

namespace zbits {

// Marker for enumerations written by their own serializer.
struct SerializableEnum {};

// Who a remote call goes to.
enum class RpcMode { All = 0, Clients = 1, Server = 2, Owner = 3, Immediate = 4 };

struct Macros {
  static constexpr bool IN_ENUM_SER = false;
};

}  // namespace zbits
