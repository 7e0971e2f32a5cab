// Kernel services: counting semaphores, threads' identities, time and the ISA
// I/O ports, with the platform's names, values and results.
//
// Time is read from the process clock (Clock.h): the real monotonic clock, or
// a virtual one that tests install so that snoozes and timeouts cost no real
// time. Every blocking wait here is a timer wait on that clock.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT (INT64_MAX)

// Flags of acquire_sem_etc and release_sem_etc.
enum {
	B_CAN_INTERRUPT = 0x01,
	B_DO_NOT_RESCHEDULE = 0x02,
	B_TIMEOUT = 0x08,
	B_RELATIVE_TIMEOUT = 0x08,
	B_ABSOLUTE_TIMEOUT = 0x10
};

// Time bases of snooze_until.
enum { B_SYSTEM_TIMEBASE = 0 };

extern "C" {

// Semaphores. Ids count up, so a deleted semaphore's id does not soon come
// back as another semaphore's. An acquire takes `count` units at once;
// waiters are served in the order they came. Deleting a semaphore wakes
// every waiter with B_BAD_SEM_ID.
sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id id);
status_t acquire_sem(sem_id id);
// With B_RELATIVE_TIMEOUT the timeout counts from now, with B_ABSOLUTE_TIMEOUT
// it is a moment of system_time(); a relative timeout <= 0 never blocks
// (B_WOULD_BLOCK), an expired wait gives B_TIMED_OUT.
status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id id);
status_t release_sem_etc(sem_id id, int32 count, uint32 flags);
// The free units; negative while threads wait, by the units they wait for.
status_t get_sem_count(sem_id id, int32* threadCount);

// Threads. find_thread(nullptr) gives the calling thread's id, a small number
// that stays the same for the thread's whole life; with a name it finds a
// thread that was given that name with rename_thread.
thread_id find_thread(const char* name);
status_t rename_thread(thread_id thread, const char* newName);

// Microseconds since boot, on the process clock.
bigtime_t system_time();
// A snooze of a duration <= 0, or until a moment already past, returns at once.
status_t snooze(bigtime_t amount);
status_t snooze_until(bigtime_t when, int timeBase);

// ISA I/O ports on the process-wide port bus (PortDevice.h). The port is the
// address's integer value, e.g. (void*)0x295. A size of 2 or 4 covers that
// many consecutive ports, least significant byte at the lowest port; a read
// returns the bytes in the low bits. The bus number is not used: there is
// one ISA bus. A size other than 1, 2 or 4, or a port beyond 0xFFFF, gives
// B_BAD_VALUE.
int32 read_isa_io(int32 pci_bus, void* addr, int32 size);
int32 write_isa_io(int32 pci_bus, void* addr, int32 size, int32 value);
}

#endif // _OS_H
