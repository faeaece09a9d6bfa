#include "platform/system/Trace.hpp"

int main() {
  TRACE("Copy of MOBRA");
  return 0;
}
