"""One task of a lab's Slurm array: plays its share of the lab's sessions, one after another,
into the lab's shared folder.

  python3 -m lab.batch LAB_FOLDER TASK TASKS

Task T of N plays the sessions T, T + N, T + 2N, ... of the lab's fixed order, so the tasks share
the work evenly whatever the order of tunings and players."""
import sys

from .plan import Lab


def main():
    folder, task, tasks = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    lab = Lab.open(folder)
    for key, player, seed in lab.plays()[task::tasks]:
        lab.play(key, player, seed)


if __name__ == "__main__":
    main()
