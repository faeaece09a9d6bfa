#pragma once
// What an object needs to travel through the serializer by reference: a uid unique in the process, its class
// index, and readers and writers of its own fields.
#include <cstdint>
#include <memory>

namespace zbits {

class Serializer;
class Schema;

// Picks the constructor that makes a blank object for a reader to fill: it takes no uid (the reader sets it).
struct Blank {};

class Serializable {
 public:
  virtual ~Serializable() = default;

  // Unique among the objects of one process; 0 only while a checksum is taken.
  std::int32_t uid = 0;

  // The class index given at registration.
  virtual std::int32_t getCLID() const = 0;
  // Writes the fields; a derived class lets its base write first.
  virtual void serialize(Serializer& s) = 0;
  // Prepares a blank object before its fields are read.
  virtual void unserializeInit() {}
  // Reads the fields in the order serialize wrote them.
  virtual void unserialize(Serializer& s) = 0;
  // The names and types of the fields in the order they are written.
  virtual std::shared_ptr<Schema> getSerializeSchema() = 0;

 protected:
  Serializable();  // takes the next uid
  explicit Serializable(Blank) {}
  Serializable(const Serializable&) = default;
  Serializable& operator=(const Serializable&) = default;
};

// An object that is not a Serializable but writes and reads its own fields; known to a reader only through a
// registered structure class.
class StructSerializable {
 public:
  virtual ~StructSerializable() = default;
  virtual void serialize(Serializer& s) = 0;
  virtual void unserialize(Serializer& s) = 0;
};

}  // namespace zbits
