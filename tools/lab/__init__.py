"""The balance lab: many played sessions of the real program (the autopilot and the careless
player), on every core or as a Slurm array job, gathered into one report with plots, for one
tuning or two side by side."""
