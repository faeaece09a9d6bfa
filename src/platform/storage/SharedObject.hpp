#pragma once
// Named local stores that survive between runs: one JSON file per name in the user's data folder.
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::storage {

class SharedObject {
 public:
  // The store of that name, loaded from its file on first use; the same object for the same name within a run.
  static std::shared_ptr<SharedObject> getLocal(const std::string& name);

  // The data record; it is shared, so edits through it stick and reach the file on the next flush.
  dynamic::Dynamic get_data() const { return data_; }
  const std::string& get_name() const { return name_; }

  // Writes the data atomically (temporary file, sync, rename). False, traced, on failure; the old file stays.
  bool flush();
  // Empties the data and removes the file.
  void clear();

  // The folder that holds the files: $XDG_DATA_HOME/CopyofMOBRA or ~/.local/share/CopyofMOBRA unless set.
  static void setStorageRoot(const std::string& path);  // empty: back to the default
  static std::string storageRoot();
  // The file of a name: letters, digits, "-" and "_" are kept and every other byte becomes %XX, so a name can
  // never leave the folder.
  static std::string fileNameFor(const std::string& name);
  // Drops every loaded store, as a new run would start.
  static void forgetAll();

  // Test hook: makes the next flushes fail on purpose.
  enum class FlushFault {
    None,
    FailMidWrite,       // the temporary file is cut off halfway and the write reports an error
    CrashBeforeRename,  // the temporary file is complete, but the process "dies" before the rename
  };
  static void setFlushFault(FlushFault fault);

  explicit SharedObject(std::string name);  // use getLocal

 private:
  void load();
  std::string path() const;

  std::string name_;
  dynamic::Dynamic data_;
};

}  // namespace platform::storage
