"""Memory of a process tree, for the benchmarks that compare Zorvel with a bare browser view."""


def tree_pss_kib(pid):
    """PSS of a process and all its descendants (the browser's helper processes), in KiB."""
    pids, frontier = {pid}, [pid]
    while frontier:
        parent = frontier.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as children:
                kids = [int(k) for k in children.read().split()]
        except OSError:
            kids = []
        frontier += kids
        pids.update(kids)
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as rollup:
                total += sum(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except OSError:
            pass  # the process ended meanwhile
    return total
