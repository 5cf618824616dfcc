// Test helper: a pseudo-terminal whose slave side is reachable as a COM port
// number (through SPORTDEVICE_COMPORT_DIR), driven by the test from the master side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sd::testing {

// Line settings of a terminal, as far as the tests compare them.
struct LineSettings {
  std::uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
  std::uint32_t ospeed = 0, ispeed = 0;
  std::uint8_t vmin = 0, vtime = 0;
  bool operator==(const LineSettings&) const = default;

  bool raw_8n1() const;          // no canonical mode, echo, signals, translation, xon/xoff, opost; CS8, no parity, 1 stop
  bool clocal_cread() const;
  bool hardware_flow() const;    // CRTSCTS
  bool hang_up_on_close() const; // HUPCL
  std::uint32_t baud() const;     // output rate in bits per second (0 when unknown)
};

class PtyPair {
 public:
  // Creates the pair and the link com<com_number> to its slave side; sets the
  // environment variable for the process. The slave is also held open here,
  // so that its settings can be read while the port is in use.
  explicit PtyPair(int com_number);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int com_number() const { return com_number_; }
  const std::string& slave_path() const { return slave_path_; }

  LineSettings slave_settings() const;
  // Sets CRTSCTS and HUPCL and an odd rate on the slave, for "left as found" checks.
  void set_unusual_settings();
  // Clears HUPCL on the slave (a change made by someone else while the port is open).
  void clear_hang_up_on_close();

  bool write(const std::vector<std::uint8_t>& bytes);
  // Reads what arrives until `count` bytes are in or `timeout_ms` has passed.
  std::vector<std::uint8_t> read(std::size_t count, int timeout_ms);
  // Reads whatever arrives within `timeout_ms`.
  std::vector<std::uint8_t> read_for(int timeout_ms);
  // Closes the master side: to the port this is an unplugged device.
  void close_master();
  // Closes the test's own slave descriptor.
  void close_slave();
  int master_fd() const { return master_; }

 private:
  int com_number_;
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  std::string dir_;
};

}  // namespace sd::testing
