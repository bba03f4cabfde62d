// A watch on the closes of one open file, so that a wait for the file's lock ends the moment
// a holder lets go. A lock on a whole file is let go when its holder closes the file, and a
// process that ends closes its files; every copy of the door and its commands let go so. The
// watch (inotify) sees those closes, by any process, and makes its descriptor readable.
#pragma once

namespace host {

class FileCloseWatch {
 public:
  // Watches the file `fd` is open on. Without a watch (the system gives no more of them),
  // Fd() is -1 and the waiter must look again on a timer of its own.
  explicit FileCloseWatch(int fd);
  ~FileCloseWatch();
  FileCloseWatch(const FileCloseWatch&) = delete;
  FileCloseWatch& operator=(const FileCloseWatch&) = delete;

  // Readable while a close has come that TakeCloses has not taken; -1 without a watch.
  int Fd() const { return fd_; }
  // Takes what has come without waiting; true when the file was closed somewhere since the
  // last call (or the watch was made).
  bool TakeCloses();

 private:
  int fd_ = -1;
};

}  // namespace host
