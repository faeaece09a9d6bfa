#pragma once
// Named local stores that survive between runs: one JSON file per name in the user's data folder. The folder
// is the user's, so a store file is outside input: only a regular file is read, never with a read that can
// block, and up to a size the caller gives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"

namespace platform::storage {

class SharedObject {
 public:
  // How large a store's file may be, named as the trace names it; no name: no bound but the file's own size.
  struct SizeLimit {
    const char* name = nullptr;
    std::int64_t maxBytes = 0;
  };

  // The store of that name, loaded from its file on first use; the same object for the same name within a run.
  // A file that is not a regular one (a FIFO, a socket, a device, a folder, or a link to one), one over `limit`
  // and one that does not hold a JSON object are set aside as "<file>.corrupt", traced, and the store starts
  // empty.
  static std::shared_ptr<SharedObject> getLocal(const std::string& name, const SizeLimit& limit);
  static std::shared_ptr<SharedObject> getLocal(const std::string& name);  // no size limit

  // The data record; it is shared, so edits through it stick and reach the file on the next flush.
  dynamic::Dynamic get_data() const { return data_; }
  const std::string& get_name() const { return name_; }

  // Writes the data atomically (temporary file, sync, rename). False, traced, on failure; the old file stays.
  bool flush();
  // The same write off the calling thread: the data's text is taken now and one writer thread writes it, so a
  // frame never waits for the disk. A later save of the store replaces one not yet begun; writes of one file
  // never overlap, and the pending ones are finished before the program ends (and before forgetAll).
  void save();
  // Waits until every save begun or pending is written.
  static void finishWrites();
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
  // Test hook: while held, saves wait in the queue unwritten (finishWrites and the end of the program lift it).
  static void holdWrites(bool held);
  static std::size_t pendingWrites();  // saves queued or being written

  explicit SharedObject(std::string name);  // use getLocal

 private:
  void load(const SizeLimit& limit);
  std::string path() const;

  std::string name_;
  dynamic::Dynamic data_;
};

}  // namespace platform::storage
