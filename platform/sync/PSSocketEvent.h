#pragma once
// Sockets that set an event when something waits on them. A socket is
// associated with one event at a time; when it becomes readable (data, a
// pending connection on a listener, or the peer closing), the event is set
// once. After the owner has read from the socket it re-enables the
// association: if data still waits, the event is set again at once. So a
// reader that takes one datagram per event never stalls with data left.
//
// One watcher thread per process serves every association (epoll, one-shot).

#include <cstdint>

struct PSEvent;

// 0, or an errno value. A socket already associated moves to the new event.
int PSAssociateSocket(int socket, PSEvent* event);
// Arms the association again after a read (or an attempt to read).
int PSReenableSocket(int socket);
// Ends the association; call before closing the socket. Unknown sockets are
// ignored. After it returns the watcher no longer touches the event.
void PSDissociateSocket(int socket);
