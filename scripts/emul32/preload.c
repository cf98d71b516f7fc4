/*
 * Preloaded into each 32-bit program that qemu-i386 runs for the tests'
 * Wine, where the kernel refuses 32-bit programs (scripts/deps.sh). It
 * mends two things in which qemu 7.2 differs from the kernel and on which
 * Wine relies:
 *
 *  - mmap with MAP_FIXED_NOREPLACE: qemu takes the address as a hint and maps
 *    elsewhere where the kernel fails with EEXIST. Wine then searches the
 *    address space page by page, and each process takes minutes to start.
 *    The misplaced mapping is undone here and the call fails with EEXIST.
 *  - the trap number and error code of a SIGSEGV or SIGBUS: qemu leaves them
 *    at -1, and Wine's handler reads them to tell a page fault (an access
 *    violation, which IsBadReadPtr and every __try catch) from anything else
 *    ("illegal instruction"). A handler of our own runs before Wine's and
 *    fills them in as the processor would.
 *
 * Built without a C library (gcc -m32 -shared -nostdlib): the functions are
 * defined here, by their libc names, on raw system calls, and the dynamic
 * linker binds Wine's calls to these first definitions. Only errno and
 * environ are taken from the process's libc. Nothing here may use the stack
 * protector or thread-local storage: a signal may arrive while %gs holds
 * Windows' thread block.
 */

#define NULL ((void *)0)
typedef unsigned int size_t;
typedef long off_t;
typedef long long off64_t;

#define SYS_munmap        91
#define SYS_rt_sigaction  174
#define SYS_rt_sigreturn  173
#define SYS_mmap2         192
#define SYS_pipe2         331
#define SYS_write         4
#define SYS_read          3

#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void *)-1)
#define EEXIST 17
#define EINVAL 22
#define EFAULT 14

#define SIGBUS  7
#define SIGSEGV 11
#define NSIG    65
#define SIG_DFL ((void *)0)
#define SIG_IGN ((void *)1)
#define SA_SIGINFO  4
#define SA_RESTORER 0x04000000
#define SI_KERNEL   0x80

#define O_NONBLOCK 04000
#define O_CLOEXEC  02000000

extern int *__errno_location(void);
extern char **environ;

static long sys6(long n, long a, long b, long c, long d, long e, long f)
{
    long r, first_and_last[2] = {a, f};
    long *p = first_and_last;
    /* %ebp carries the sixth argument: no operand can name it, so it is
       loaded, like %ebx, from memory that %ebx points to. */
    __asm__ volatile("push %%ebp\n\t"
                     "mov 4(%%ebx), %%ebp\n\t"
                     "mov (%%ebx), %%ebx\n\t"
                     "int $0x80\n\t"
                     "pop %%ebp"
                     : "=a"(r), "+b"(p)
                     : "a"(n), "c"(b), "d"(c), "S"(d), "D"(e)
                     : "memory");
    return r;
}

static long sys4(long n, long a, long b, long c, long d)
{
    long r;
    __asm__ volatile("int $0x80" : "=a"(r) : "a"(n), "b"(a), "c"(b), "d"(c), "S"(d) : "memory");
    return r;
}

static long fail(long error)
{
    *__errno_location() = (int)error;
    return -1;
}

static void *map(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{
    long r;
    if (off & 4095)
        return (void *)fail(EINVAL);
    r = sys6(SYS_mmap2, (long)addr, (long)len, prot, flags, fd, (long)(off >> 12));
    if ((unsigned long)r > -4096UL)
        return (void *)fail(-r);
    if ((flags & MAP_FIXED_NOREPLACE) && (void *)r != addr) {
        sys4(SYS_munmap, r, (long)len, 0, 0);
        return (void *)fail(EEXIST);
    }
    return (void *)r;
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
    return map(addr, len, prot, flags, fd, (off64_t)(unsigned long)off);
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{
    return map(addr, len, prot, flags, fd, off);
}

/* The C library's struct sigaction on i386, and the kernel's. */
struct user_sigaction {
    void *handler;
    unsigned long mask[32];
    int flags;
    void (*restorer)(void);
};

struct kernel_sigaction {
    void *handler;
    unsigned long flags;
    void (*restorer)(void);
    unsigned long mask[2];
};

/* What the program asked for SIGSEGV and SIGBUS; ours runs in front. */
static struct user_sigaction wanted[NSIG];

__asm__(".text\n"
        ".align 16\n"
        "emul32_restore_rt:\n\t"
        "movl $173, %eax\n\t"
        "int $0x80\n");
extern void emul32_restore_rt(void) __attribute__((visibility("hidden")));

/* A pipe through which to learn whether an address can be read: write()
   copies from it, or fails with EFAULT. */
static int probe[2] = {-1, -1};

static int readable(unsigned long addr)
{
    char c;
    long r;
    if (probe[0] < 0)
        return 1;
    r = sys4(SYS_write, probe[1], (long)addr, 1, 0);
    if (r == 1)
        sys4(SYS_read, probe[0], (long)&c, 1, 0);
    return r == 1;
}

/* ucontext_t on i386: flags, link, the stack (3 words), then the registers. */
enum { REG_TRAPNO = 12, REG_ERR = 13, REG_EIP = 14 };
#define GREGS(uc) ((long *)((char *)(uc) + 20))

typedef struct {
    int signo, errno_, code;
    void *addr;
} siginfo_head;

static void front(int sig, siginfo_head *info, void *uc)
{
    long *gregs = GREGS(uc);
    struct user_sigaction *a = &wanted[sig];
    if (gregs[REG_TRAPNO] == -1) {
        if (info->code == SI_KERNEL) {
            /* A protection fault: a privileged instruction or the like. */
            gregs[REG_TRAPNO] = 13;
            gregs[REG_ERR] = 0;
        } else {
            /* A page fault, on user pages: bit 2. A fault at the instruction
               itself is a fetch (bit 4); one on a page that can be read was
               a write (bit 1); bit 0 says the page was there. */
            unsigned long at = (unsigned long)info->addr;
            long err = 4;
            if (at == (unsigned long)gregs[REG_EIP])
                err |= 0x10;
            else if (readable(at))
                err |= 2 | 1;
            gregs[REG_TRAPNO] = 14;
            gregs[REG_ERR] = err;
        }
    }
    if (a->flags & SA_SIGINFO)
        ((void (*)(int, void *, void *))a->handler)(sig, info, uc);
    else
        ((void (*)(int))a->handler)(sig);
}

static long kernel_action(int sig, const struct user_sigaction *act, struct user_sigaction *old)
{
    struct kernel_sigaction k, ko;
    long r;
    if (act) {
        k.handler = act->handler;
        k.flags = (unsigned long)act->flags | SA_RESTORER;
        k.restorer = emul32_restore_rt;
        k.mask[0] = act->mask[0];
        k.mask[1] = act->mask[1];
    }
    r = sys4(SYS_rt_sigaction, sig, act ? (long)&k : 0, old ? (long)&ko : 0, 8);
    if (r < 0)
        return fail(-r);
    if (old) {
        int i;
        old->handler = ko.handler;
        old->flags = (int)ko.flags;
        old->restorer = ko.restorer;
        for (i = 0; i < 32; i++)
            old->mask[i] = 0;
        old->mask[0] = ko.mask[0];
        old->mask[1] = ko.mask[1];
    }
    return 0;
}

int sigaction(int sig, const struct user_sigaction *act, struct user_sigaction *old)
{
    struct user_sigaction previous;
    int fronted = sig == SIGSEGV || sig == SIGBUS;
    if (!fronted)
        return (int)kernel_action(sig, act, old);
    if (kernel_action(sig, NULL, &previous) < 0)
        return -1;
    /* The program sees its own handler, never ours. */
    if (previous.handler == (void *)front)
        previous = wanted[sig];
    if (act) {
        struct user_sigaction mine = *act;
        if (act->handler != SIG_DFL && act->handler != SIG_IGN) {
            mine.handler = (void *)front;
            mine.flags = act->flags | SA_SIGINFO;
        }
        wanted[sig] = *act;
        if (kernel_action(sig, &mine, NULL) < 0)
            return -1;
    }
    if (old)
        *old = previous;
    return 0;
}

int __sigaction(int, const struct user_sigaction *, struct user_sigaction *)
    __attribute__((alias("sigaction")));

/* Out of LD_PRELOAD again, so that 64-bit programs started from here do not
   try to load a 32-bit library. Each 32-bit program gets it afresh from
   qemu (QEMU_SET_ENV, set by the tests' wine-run). */
static int ends_with(const char *s, const char *s_end, const char *tail)
{
    const char *t = tail;
    while (*t)
        t++;
    while (t > tail && s_end > s)
        if (*--t != *--s_end)
            return 0;
    return t == tail;
}

__attribute__((constructor)) static void start(void)
{
    char **e;
    long r = sys4(SYS_pipe2, (long)probe, O_NONBLOCK | O_CLOEXEC, 0, 0);
    if (r < 0)
        probe[0] = probe[1] = -1;
    for (e = environ; e && *e; e++) {
        const char *p = *e, *name = "LD_PRELOAD=";
        char *out, *in;
        while (*name && *p == *name)
            p++, name++;
        if (*name)
            continue;
        /* Keep every other library named there. */
        out = in = (char *)p;
        while (*in) {
            char *word = in, *end;
            while (*in && *in != ':' && *in != ' ')
                in++;
            end = in;
            if (*in)
                in++;
            if (end > word && !ends_with(word, end, "/emul32-preload.so")) {
                if (out != (char *)p)
                    *out++ = ':';
                while (word < end)
                    *out++ = *word++;
            }
        }
        *out = 0;
        if (out == (char *)p) {
            char **f = e;
            do
                f[0] = f[1];
            while (*f++);
        }
        break;
    }
}
