// The serial driver: ports "com1" to "com4" on termios devices.
//
// A port maps to a device path: the settings file's section "ports" (keys
// com1..com4), overridden by TAVRO_COM1..TAVRO_COM4, default /dev/ttyS0..3.
// The driver keeps its own receive queue (filled in bulk from the device; a
// reader whose buffer is as large as the queue gets input read straight into
// it) and transmit queue; line errors (marked in the input with a parity,
// else from the device's error counters where it keeps them), overruns, a
// full queue and a vanished device become CE_ bits for GetCommError. A byte
// that has left the driver stays sent: FlushComm discards only what the
// driver itself still holds.
//
// No call here runs a window procedure. ReadComm, WriteComm,
// TransmitCommChar and CloseComm may wait (in the platform's one wait, which a signal ends), and
// a signal during the wait only becomes a message queued for the loop.
#pragma once

#include "platform/api/win_types.h"

// Opens "com1".."com4" (any case) raw, non-blocking and exclusively.
// Returns the port number 0..3, or a negative IE_ code; on failure the
// reason (device, system error, hint) goes to the front-end's diagnostics.
int16_t OpenComm(LPCSTR name, UINT rxQueue, UINT txQueue);
// Restores the device's earlier settings and releases every lock.
int16_t CloseComm(int16_t id);
// Applies every field the program sets to the port named by dcb->Id;
// 0 on success, negative when the port is not open or refuses a setting.
int16_t SetCommState(const DCB* dcb);
// The count of bytes moved into buffer (up to the first byte marked with a
// line error, which only a port with a parity marks), 0 when none is
// waiting, or -1 when that byte is next: it is dropped and its error is
// pending (see GetCommError). With its queue empty it
// first waits for input (a byte, a key or a signal ends the wait at once):
// until the program's wake time (WakeAfter) when one is set, else at most
// 10 ms; so does a call on a vanished or closed port, which a
// caller polling it must not make spin.
int16_t ReadComm(int16_t id, void* buffer, int16_t count);
// Queues the bytes and sends what the line takes; returns the count queued
// (negative on an error, the device gone). Bytes the queues cannot take at
// once (a slow line, CTS held, a peer that stops reading) are queued as the
// line takes them, in the platform's one wait, until the caller's wake time
// (WakeAfter; without one it returns at once) or a signal. Fewer than count
// queued then: CE_TXFULL pending (not when a signal ended the wait).
int16_t WriteComm(int16_t id, const void* buffer, int16_t count);
// Puts one byte on the line at once, ahead of queued data; 0 when accepted.
int16_t TransmitCommChar(int16_t id, char ch);
// queue 0: transmit queue, 1: receive queue. 0 on success. The receive
// queue's flush also discards what the kernel holds; right after a read of
// the driver's that emptied the kernel, with no wait since, it needs no
// system call for that.
int16_t FlushComm(int16_t id, int16_t queue);
// Returns the pending CE_ bits and clears them; fills stat when given.
int16_t GetCommError(int16_t id, COMSTAT* stat);
// Names a port for messages: "COM1 (/dev/ttyS0)", the port's name and the
// device it is open on, or for a port 0..3 that is not open the device its
// name maps to now. Copies at most size - 1 characters and a NUL; returns
// the length (0, and buffer "", for a number outside 0..3).
int16_t GetCommDevice(int16_t id, LPSTR buffer, int16_t size);
// Parses a device-control string ("com2:96,n,8,1", "COM1:9600,E,7,2", ...)
// into Id, BaudRate, ByteSize, Parity and StopBits; 0 on success, nonzero
// (and the record left usable) otherwise.
int16_t BuildCommDCB(LPCSTR def, DCB* dcb);

// The serial devices present and where COM1..COM4 lead, as the lines of
// `tavro --list-ports`: `line` gets each, without its line end. Only the file
// system is read: no device is opened, the settings file is not written.
void ListCommPorts(void (*line)(LPCSTR text));
// Shows which device port `id` (0..3) leads to on the front-ends' status
// line ("COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI"); -1 shows
// the open port's instead, or nothing when none is open. The driver shows
// each port it opens itself.
void ShowCommDevice(int16_t id);
