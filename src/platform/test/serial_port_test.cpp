/*
 * Exercises SerialPort and the COM number lookup against a pseudo-terminal instead of hardware.
 * Each test builds its PtyPair first, because that sets up the link through which the port number
 * is found. The pair's own slave descriptor then shows the line settings before, during and after
 * an open, while its master side sends data or hangs up.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/test/pty_pair.h"

namespace {

using sd::platform::SerialPort;
using sd::testing::PtyPair;

TEST(ComPortPath, OverrideLinkElseTtyUsbNode) {
  PtyPair pty(7);
  ASSERT_TRUE(pty.ok());
  const std::string dir = std::getenv("SPORTDEVICE_COMPORT_DIR");
  EXPECT_EQ(sd::platform::com_port_device_path(7), dir + "/com7");
  // Without a link the node number is one below the COM number: 12 gives 11 and 1 gives 0. COM 0
  // has no node, so its path is empty.
  EXPECT_EQ(sd::platform::com_port_device_path(12), "/dev/ttyUSB11");  // no link: the driver's node
  EXPECT_EQ(sd::platform::com_port_device_path(1), "/dev/ttyUSB0");
  EXPECT_EQ(sd::platform::com_port_device_path(0), "");
}

TEST(SerialPort, RawWhileOpenRestoredAfterClose) {
  PtyPair pty(3);
  ASSERT_TRUE(pty.ok());
  // Settings that differ from what open applies make the comparison after close meaningful.
  pty.set_unusual_settings();
  const auto found = pty.slave_settings();
  ASSERT_FALSE(found.raw_8n1());

  SerialPort port;
  ASSERT_TRUE(port.open(3, 115200));
  auto open = pty.slave_settings();
  EXPECT_TRUE(open.raw_8n1());
  EXPECT_TRUE(open.clocal_cread());
  EXPECT_TRUE(open.hardware_flow());  // left as found
  EXPECT_TRUE(open.hang_up_on_close());
  EXPECT_EQ(open.baud(), 115200u);
  EXPECT_EQ(found.baud(), 1200u);

  // A second user is kept out while the port is open.
  SerialPort other;
  EXPECT_FALSE(other.open(3, 115200));

  port.close();
  EXPECT_EQ(pty.slave_settings(), found);
  // Succeeds only if close also gave up the exclusive hold that refused `other` above.
  EXPECT_TRUE(other.open(3, 9600));
}

TEST(SerialPort, RefusesBadRatesAndMissingPorts) {
  PtyPair pty(4);
  ASSERT_TRUE(pty.ok());
  const auto found = pty.slave_settings();
  SerialPort port;
  EXPECT_FALSE(port.open(4, 0));
  EXPECT_FALSE(port.open(4, -9600));
  EXPECT_FALSE(port.open(0, 9600));
  EXPECT_FALSE(port.open(250, 9600));  // /dev/ttyUSB249
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(pty.slave_settings(), found);
}

TEST(SerialPort, HangUpIsAFailedRead) {
  PtyPair pty(5);
  ASSERT_TRUE(pty.ok());
  SerialPort port;
  ASSERT_TRUE(port.open(5, 115200));
  std::uint8_t buf[64];
  // An idle line reads as 0, distinct from the -1 of a hang-up below.
  EXPECT_EQ(port.read(buf, sizeof buf), 0);
  ASSERT_TRUE(pty.write({1, 2, 3}));
  sd::platform::WakeEvent stop;
  ASSERT_EQ(port.wait_readable(stop), sd::platform::IoReadiness::kReady);
  EXPECT_EQ(port.read(buf, sizeof buf), 3);
  pty.close_master();
  EXPECT_EQ(port.wait_readable(stop), sd::platform::IoReadiness::kReady);
  EXPECT_EQ(port.read(buf, sizeof buf), -1);
  EXPECT_FALSE(port.write_all(buf, 3));
}

}  // namespace
