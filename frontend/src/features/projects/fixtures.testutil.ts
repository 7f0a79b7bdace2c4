// Records as the service answers them, with every key present.
import type { ArchivedProject, Project, ProjectDetail, ProjectWorkspace } from '../../bridge/records';

export function project(id: string, fields: Partial<Project> = {}): Project {
  return {
    id, name: `项目${id}`, organizationName: '', sourceResourceId: '', sourceResourceTitle: '',
    sourceResourceType: '', sourceResourceIndustry: '', ownerName: '张三', ownerInitial: '张', stage: 'lead',
    status: 'active', nextActionTitle: '', nextActionAt: '', nextActionOwnerName: '', connectorName: '',
    connectorInitial: '', candidateName: '', candidateInitial: '', relationshipLabel: '', ...fields,
  };
}

export function archived(id: string, fields: Partial<ArchivedProject> = {}): ArchivedProject {
  return {
    id, name: `归档${id}`, organizationName: '', ownerName: '张三', conclusion: 'completed', reason: '',
    finalResult: '', closedAt: '', archiveOwnerName: '我', archivedAt: '', ...fields,
  };
}

export function workspace(projects: Project[], archivedProjects: ArchivedProject[] = []): ProjectWorkspace {
  return {
    projects, archivedProjects, selectedProjectId: projects[0]?.id ?? '',
    metrics: { active: projects.length, followUp: 0, risk: 0, completed: 0 }, demo: false,
  };
}

export function detail(fields: Partial<ProjectDetail> = {}): ProjectDetail {
  return {
    id: 'p1', name: '园区项目', goal: '', notes: '', organizationId: '', organizationName: '',
    organizationType: '', organizationRegion: '', organizationRelationship: '', sourceResourceId: '',
    sourceResourceTitle: '', sourceResourceType: '', sourceResourceIndustry: '', sourceResourceRegion: '',
    ownerPersonId: '', ownerName: '', ownerInitial: '', stage: 'proposal', status: 'risk', nextActionTitle: '',
    nextActionAt: '', nextActionOwnerName: '', connectorName: '', connectorInitial: '', candidateName: '',
    candidateInitial: '', relationshipLabel: '', createdAt: '', updatedAt: '', archiveConclusion: '',
    archiveReason: '', finalResult: '', closedAt: '', archiveOwnerName: '', archivedAt: '', updates: [], ...fields,
  };
}
