# Install rules (filled in by the owner of packaging)
